#pragma once
// The start message an online take sends first on its realtime line: the protocol's capability
// message with the take's vocabulary and its cleanup and language options. Pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/my_words_windows/vocabulary.h"
#include "hub/dictation/take/parts/take_parts.h"

namespace zuvo::hub::dictation::take::online {

// recognition_vocabulary: the screen terms, then at most 500 kept words of each word list;
// every entry trimmed and kept only with 1 to 64 characters, without duplicates.
std::vector<std::string> recognition_vocabulary(const AccountWords* words, const std::vector<std::string>& screen_terms);

// The same from the account's compiled word list: its context terms after the screen terms
// (at most 500 own and 500 pack terms), and its realtime cleanup corrections as JSON text (none
// when the list is not compiled).
std::vector<std::string> recognition_vocabulary(const desktop::my_words_windows::AccountWords* words,
                                                const std::vector<std::string>& screen_terms);
std::optional<std::string> cleanup_words_text(const desktop::my_words_windows::AccountWords* words);

// The options the start message carries.
struct StartMessageOptions {
  std::string cleanup_level;
  std::optional<std::string> destination;
  std::optional<std::string> custom_style;  // JSON text
  bool lists_allowed = false;
  std::string marker_style;  // "markdown" or "bullet"
  std::string language_selection;
};

// The whole start message text. A capability text that does not parse back is kept unchanged.
std::string compose_start_message(std::string_view entry_id, const std::vector<std::string>& vocabulary,
                                  const std::optional<std::string>& cleanup_words, const StartMessageOptions& options);

}  // namespace zuvo::hub::dictation::take::online
