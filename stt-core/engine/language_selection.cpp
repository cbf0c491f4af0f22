#include "stt-core/engine/language_selection.h"

#include <nlohmann/json.hpp>

namespace zuvo::stt_core::engine {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<LanguageSelection> read_language_selection(const nlohmann::json& value) {
  if (value.is_null()) return LanguageSelection{"auto", {}};
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    const auto word = trim(text);
    if (word == "auto" || word == "inherit") return LanguageSelection{"auto", {}};
    return LanguageSelection{"exact", {text}};
  }
  if (value.is_array()) {
    LanguageSelection out;
    for (const auto& item : value) {
      if (!item.is_string()) return std::nullopt;
      out.codes.push_back(item.get<std::string>());
    }
    out.mode = out.codes.empty() ? "auto" : out.codes.size() == 1 ? "exact" : "restricted";
    return out;
  }
  if (value.is_object()) {
    LanguageSelection out{"auto", {}};
    if (const auto mode = value.find("mode"); mode != value.end() && mode->is_string()) {
      out.mode = mode->get<std::string>();
    }
    if (const auto codes = value.find("codes"); codes != value.end() && codes->is_array()) {
      for (const auto& item : *codes) {
        if (item.is_string()) out.codes.push_back(item.get<std::string>());
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace zuvo::stt_core::engine
