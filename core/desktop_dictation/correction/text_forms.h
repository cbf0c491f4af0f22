#pragma once
// Character classes and the comparison forms of a text that the learning checks share: folding,
// the compact letters-and-digits form, straight apostrophes, full lower-casing, trims and the
// split at white space. Texts are UTF-8; a byte that starts no well-formed sequence reads as
// U+FFFD. All functions are pure and thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {

bool is_white_space(char32_t c);    // Unicode White_Space
bool is_numeric(char32_t c);        // general category N* (ASCII digits included)
bool is_alphanumeric(char32_t c);   // ASCII letter or digit, Unicode Alphabetic, or numeric
bool is_lower_case(char32_t c);     // Unicode Lowercase
bool is_upper_case(char32_t c);     // Unicode Uppercase

// The text's characters (scalar values) and back.
std::u32string to_chars(std::string_view text);
std::string to_utf8(std::u32string_view chars);
std::size_t char_count(std::string_view text);

// Full Unicode lower-casing, with the final-sigma rule.
std::string lower_case(std::string_view text);
// Unicode NFC.
std::string compose(std::string_view text);
// NFD with the combining diacritical marks U+0300..U+036F removed; no case change.
std::string strip_accents(std::string_view text);
// strip_accents, then lower_case: the form texts are compared in ("Café" and "CAFE" give "cafe").
std::string fold_for_match(std::string_view text);
// Only the alphanumeric characters, case kept ("O'Brien-Smith" gives "OBrienSmith").
std::string alnum_only(std::string_view text);
// U+2018 and U+2019 replaced by "'".
std::string straighten_apostrophes(std::string_view text);

// The maximal runs of characters that are not white space, in order.
std::vector<std::string> collect_words(std::string_view text);
std::string_view trim_white_space(std::string_view text);
// Removes characters that are not alphanumeric from both ends ("--" gives "").
std::string trim_to_alphanumeric(std::string_view text);
// Removes ! " ' ( ) , . : ; ? from both ends.
std::string trim_edge_punctuation(std::string_view text);
// Removes from both ends every character that is not alphanumeric or one of # $ % & + / @ \ _.
std::string trim_token(std::string_view text);

}  // namespace zuvo::core::desktop_dictation::correction
