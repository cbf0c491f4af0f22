#pragma once
// Small shape tests on words that the correction learner asks of the take runtime's text
// helpers: possessives, spoken symbol names and the characters words may hold. Pure and
// thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {

// More than 2 characters, ending with "'s" once apostrophes are straight and the text is
// lower-cased ("John's", "JOHN’S").
bool is_possessive(std::string_view text);
// The text without its last two characters (empty when it has fewer).
std::string without_possessive(std::string_view text);
// A key is exactly one of "at", "dot", "dash", "hash", "slash", "colon", "backslash", "underscore".
bool any_spoken_symbol(const std::vector<std::string>& keys);
// Some white-space-separated word begins or ends with a character that is not alphanumeric.
bool edge_not_alphanumeric(std::string_view text);
// Some character of a word is none of: a letter (ASCII or Unicode Alphabetic), "'", "-", ".",
// U+2019. Digits count as such characters.
bool has_non_word_character(std::string_view text);

}  // namespace zuvo::core::desktop_dictation::correction
