#include "core/desktop_dictation/correction/word_shapes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "core/desktop_dictation/correction/text_forms.h"

namespace zuvo::core::desktop_dictation::correction {

bool is_possessive(std::string_view text) {
  return char_count(text) > 2 && lower_case(straighten_apostrophes(text)).ends_with("'s");
}

std::string without_possessive(std::string_view text) {
  const std::u32string chars = to_chars(text);
  if (chars.size() < 2) return {};
  return to_utf8(std::u32string_view(chars).substr(0, chars.size() - 2));
}

bool any_spoken_symbol(const std::vector<std::string>& keys) {
  static constexpr std::array<std::string_view, 8> kSymbols = {"at",    "dot",       "dash",      "hash",
                                                               "slash", "colon",     "backslash", "underscore"};
  return std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
    return std::find(kSymbols.begin(), kSymbols.end(), key) != kSymbols.end();
  });
}

bool edge_not_alphanumeric(std::string_view text) {
  for (const std::string& word : collect_words(text)) {
    const std::u32string chars = to_chars(word);
    if (!is_alphanumeric(chars.front()) || !is_alphanumeric(chars.back())) return true;
  }
  return false;
}

bool has_non_word_character(std::string_view text) {
  for (const std::string& word : collect_words(text)) {
    for (char32_t c : to_chars(word)) {
      const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
                          u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
      if (!letter && c != U'\'' && c != U'-' && c != U'.' && c != U'\u2019') return true;
    }
  }
  return false;
}

}  // namespace zuvo::core::desktop_dictation::correction
