#include "hub/dictation/native_texts.h"

#include <array>
#include <utility>

namespace zuvo::hub::dictation {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kEnglish = {{
    {"tray.open", "Open Zuvo"},
}};

}  // namespace

std::string native_text(std::string_view key, std::string_view /*locale*/) {
  for (const auto& [k, text] : kEnglish) {
    if (k == key) return std::string(text);
  }
  return std::string(key);
}

}  // namespace zuvo::hub::dictation
