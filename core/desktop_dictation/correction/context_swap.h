#pragma once
// The context term swap: a word of a dictated text that is a near miss of a term on screen or in
// the user's list (same first letter, at most two edits, sounding alike) is written as that term
// ("cristen" becomes "Cristina"). Short words, words with digits, everyday English words and
// words already equal to a term stay as they are. Pure and thread-safe.

#include <span>
#include <string>
#include <string_view>

namespace zuvo::core::desktop_dictation::correction {

// The text with near misses replaced by the written form of their term; the text unchanged,
// byte for byte, when no term qualifies.
std::string context_swap(std::string_view text, std::span<const std::string> terms);

}  // namespace zuvo::core::desktop_dictation::correction
