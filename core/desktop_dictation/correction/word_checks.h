#pragma once
// The word tests that the correction learner and the fix watch share: variants, word keys,
// technical tokens, capitals, possessive pairs, the English-language setting and the words a fix
// is compared in. Texts are UTF-8; "words" are the white-space-separated words. Pure and
// thread-safe.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {

// False when a and b are equal byte for byte; otherwise whether their folded forms are equal.
bool is_case_or_accent_variant(std::string_view a, std::string_view b);
// Some item's folded form equals the text's.
bool list_contains_folded(std::span<const std::string> list, std::string_view text);

// After the edge punctuation is trimmed: holds a technical symbol (# $ % ( ) * + / : < = > @ [ ]
// \ ^ _ ` { } | ~) or a period, or starts with two lower-case letters and has an upper-case one
// later ("camelCase", "macOS"). "e.g." is technical, "iPhone" and "hello," are not.
bool looks_technical(std::string_view token);
// A word of `first`, then of `second`, looks technical.
bool any_technical_word(std::string_view first, std::string_view second);
// Some word has an upper-case letter after its first character ("iPhone", "McKay").
bool has_inner_capital(std::string_view text);

// Both texts possessive: both without their "'s"; otherwise both unchanged.
std::pair<std::string, std::string> strip_possessive_pair(std::string_view old_text, std::string_view new_text);

// Per word: trimmed of non-token characters, apostrophes straight, lower-cased ("" for a word of
// punctuation only).
std::vector<std::string> word_keys(std::string_view text);
// The same with a final "'s" taken off each key.
std::vector<std::string> possessive_word_keys(std::string_view text);
bool any_date_or_time_word(std::span<const std::string> first, std::span<const std::string> second);
bool any_number_word(std::span<const std::string> keys);

// The dictation language setting (a tag, "auto", empty, or a JSON array of such) includes
// English: "", "en", "auto", "en-…", "en_…", or an array with such an element (an empty array
// too). ASCII case is ignored; an array text that does not read is not English.
bool is_english_language(std::string_view setting);

// The text composed (NFC) and split at white space; punctuation and case kept.
std::vector<std::string> diff_words(std::string_view text);

}  // namespace zuvo::core::desktop_dictation::correction
