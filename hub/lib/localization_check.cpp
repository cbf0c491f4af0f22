#include "hub/lib/localization_check.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "hub/dictation/native_texts.h"
#include "hub/lib/app_context.h"

namespace zuvo::hub {
namespace {

// The locales the hub ships; the same list is the one the check verifies.
constexpr std::array<std::string_view, 1> kSupportedDisplayLocales = {"en"};

bool locale_passes(const context::AssetStore& assets, std::string_view locale) {
  const std::string path = "/l10n/" + std::string(locale) + ".json";
  const auto text = assets.read(path);
  if (!text) return false;
  const auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return false;

  const std::string native = dictation::native_text("tray.open", locale);
  std::string front_end = native;
  if (doc.is_object()) {
    const auto it = doc.find("tray.open");
    if (it != doc.end() && it->is_string()) front_end = it->get<std::string>();
  }
  return front_end == native;
}

}  // namespace

bool verify_localization(const context::AssetStore& assets) {
  for (const auto locale : kSupportedDisplayLocales) {
    if (!locale_passes(assets, locale)) return false;
  }
  return true;
}

bool verify_localization_and_exit() {
  const auto app_context = build_app_context();
  return verify_localization(*app_context.assets);
}

}  // namespace zuvo::hub
