#include "core/desktop_dictation/correction/word_checks.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/utf.h"
#include "core/desktop_dictation/correction/text_forms.h"
#include "core/desktop_dictation/correction/word_lists.h"
#include "core/desktop_dictation/correction/word_shapes.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

bool is_technical_symbol(char32_t c) {
  static constexpr std::u32string_view kSymbols = U"#$%()*+/:<=>@[]\\^_`{|}~";
  return kSymbols.find(c) != std::u32string_view::npos;
}

bool is_lower_letter(char32_t c) { return (c >= U'a' && c <= U'z') || is_lower_case(c); }
bool is_upper_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || is_upper_case(c); }

std::string word_key(std::string_view word) { return lower_case(straighten_apostrophes(trim_token(word))); }

std::string possessive_key(std::string key) {
  if (key.size() >= 2 && key.ends_with("'s")) key.resize(key.size() - 2);
  return key;
}

bool english_tag(std::string_view setting);

// Elements are checked by the same rules, so an element may itself be an array text (each level
// of quoting doubles the escapes, so the nesting stays shallow).
bool english_array(std::string_view text) {
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return false;
  if (!std::all_of(parsed.begin(), parsed.end(), [](const nlohmann::json& e) { return e.is_string(); })) {
    return false;
  }
  if (parsed.empty()) return true;
  return std::any_of(parsed.begin(), parsed.end(), [](const nlohmann::json& e) {
    return english_tag(e.get_ref<const std::string&>());
  });
}

bool english_tag(std::string_view setting) {
  const std::string tag = base::ascii_lower(trim_white_space(setting));
  if (tag.empty()) return true;
  if (tag.front() == '[') return english_array(tag);
  if (tag == "en" || tag == "auto") return true;
  return tag.size() >= 3 && (tag.starts_with("en-") || tag.starts_with("en_"));
}

}  // namespace

bool is_case_or_accent_variant(std::string_view a, std::string_view b) {
  if (a == b) return false;
  return fold_for_match(a) == fold_for_match(b);
}

bool list_contains_folded(std::span<const std::string> list, std::string_view text) {
  const std::string folded = fold_for_match(text);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return fold_for_match(item) == folded; });
}

bool looks_technical(std::string_view token) {
  const std::u32string t = to_chars(trim_edge_punctuation(token));
  if (std::any_of(t.begin(), t.end(), [](char32_t c) { return is_technical_symbol(c) || c == U'.'; })) return true;
  if (t.size() >= 2 && is_lower_letter(t[0]) && is_lower_letter(t[1])) {
    return std::any_of(t.begin() + 2, t.end(), is_upper_letter);
  }
  return false;
}

bool any_technical_word(std::string_view first, std::string_view second) {
  for (std::string_view text : {first, second}) {
    for (const std::string& word : collect_words(text)) {
      if (looks_technical(word)) return true;
    }
  }
  return false;
}

bool has_inner_capital(std::string_view text) {
  for (const std::string& word : collect_words(text)) {
    const std::u32string chars = to_chars(word);
    if (std::any_of(chars.begin() + 1, chars.end(), is_upper_letter)) return true;
  }
  return false;
}

std::pair<std::string, std::string> strip_possessive_pair(std::string_view old_text, std::string_view new_text) {
  if (is_possessive(old_text) && is_possessive(new_text)) {
    return {without_possessive(old_text), without_possessive(new_text)};
  }
  return {std::string(old_text), std::string(new_text)};
}

std::vector<std::string> word_keys(std::string_view text) {
  std::vector<std::string> keys;
  for (const std::string& word : collect_words(text)) keys.push_back(word_key(word));
  return keys;
}

std::vector<std::string> possessive_word_keys(std::string_view text) {
  std::vector<std::string> keys;
  for (const std::string& word : collect_words(text)) keys.push_back(possessive_key(word_key(word)));
  return keys;
}

bool any_date_or_time_word(std::span<const std::string> first, std::span<const std::string> second) {
  const auto hit = [](const std::string& key) { return is_date_or_time_word(key); };
  return std::any_of(first.begin(), first.end(), hit) || std::any_of(second.begin(), second.end(), hit);
}

bool any_number_word(std::span<const std::string> keys) {
  return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return is_number_word(key); });
}

bool is_english_language(std::string_view setting) { return english_tag(setting); }

std::vector<std::string> diff_words(std::string_view text) { return collect_words(compose(text)); }

}  // namespace zuvo::core::desktop_dictation::correction
