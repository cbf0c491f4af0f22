#pragma once
// What a dictation take carries of the account's word list, for a list that may be absent (a
// take started before any list was published): the log summary, the realtime cleanup words and
// the user's-words text of a batch, translation or composer request. Pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/my_words_windows/vocabulary.h"

namespace zuvo::desktop::my_words_windows {

// `account_words_summary`; an absent list reads as the empty one.
std::string take_words_summary(const AccountWords* words);

// The realtime take's `cleanupWords`; none when the list is absent or not compiled.
std::optional<nlohmann::json> cleanup_words_value(const AccountWords* words);

// The batch vocabulary text with `vocabulary` as its terms. Requires `vocabulary` to be the
// take's context terms (`take_context_terms`); an absent list sends the terms alone.
std::string my_words_for_request(const AccountWords* words, const std::vector<std::string>& vocabulary);

}  // namespace zuvo::desktop::my_words_windows
