#pragma once
// How likely a transcript is to be made up, 0 to 100: 0 for an empty text, 90 for a text with
// no word, else the largest feature rating times 100. The one rating here is looping: the
// share of words that repeat the word before them. Pure; never fails.

#include <cstdint>
#include <string_view>

namespace zuvo::stt_core::engine {

std::uint8_t hallucination_score(std::string_view text);

}  // namespace zuvo::stt_core::engine
