#pragma once
// The user's own words in a take: whole-word corrections and learned words matched within one
// edit. Both keep the rest of the text byte for byte. Pure and thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::core::text_rewrite {

// A correction or learned word: what the recogniser heard and what the user wants instead.
struct WordPair {
  std::string heard;
  std::string replacement;
  friend bool operator==(const WordPair&, const WordPair&) = default;
};

// Replaces every case-insensitive, whole-word occurrence of `from` by `to` (written as given).
// With `protect_existing`, occurrences inside an existing `to` are left alone ("Jon" → "Jon
// Smith" keeps "Jon Smith"). Fails with "text_too_long" past kMaxResultBytes.
base::Result<std::string> replace_whole_word(std::string_view text, std::string_view from,
                                             std::string_view to, bool protect_existing);

// Replaces each word of four or more characters that lies within one edit of a learned heard
// word (of four or more characters, without white space). Fails with "text_too_long".
base::Result<std::string> fuzzy_learned_replace(std::string_view text,
                                                const std::vector<WordPair>& learned);

// Stable: longest heard text (in characters) first, then heard lower-cased, heard, replacement.
void sort_corrections(std::vector<WordPair>& pairs);
// The same without the length step; the order of learned words.
bool pair_order(const WordPair& a, const WordPair& b);

// Sorts a copy of `corrections` and applies them one after another.
base::Result<std::string> apply_corrections(std::string_view text,
                                            std::vector<WordPair> corrections,
                                            bool protect_existing);

}  // namespace zuvo::core::text_rewrite
