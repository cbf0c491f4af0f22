#pragma once
// Rewriting a dictated text with the account's words on this PC: corrections, snippet expansions
// (with the date and time texts) and filler removal, through the text rewrite engine. "Nothing"
// tells the caller to keep its text. Pure apart from the engine; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "desktop/my_words_windows/vocabulary.h"
#include "hub/dictation/local_rewrite/local_rewrite.h"

namespace zuvo::hub::dictation::my_words {

using desktop::my_words_windows::AccountWords;

// The request of a local rewrite (operation "apply").
nlohmann::json words_rewrite_request(const AccountWords& words, std::string_view text, std::string_view language,
                                     bool remove_fillers, const ClockContext& clock);

std::optional<std::string> rewrite_with_words(const AccountWords& words, std::string_view text, std::string_view language,
                                              bool remove_fillers, const ClockContext& clock);
// The online source ("prepareOnlineSource"), asking again with the date and time when needed.
std::optional<std::string> prepare_online_text(const AccountWords& words, std::string_view text, const ClockContext& clock);

// The date and time texts of this moment's local clock ("March 5, 2026", "3:07 PM").
inline ClockContext local_date_time_texts() { return clock_context(); }

}  // namespace zuvo::hub::dictation::my_words
