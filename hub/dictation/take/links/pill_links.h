#pragma once
// What a take hands the dictation pill directly: its live words while it is not registered as
// live, the warning notice, and the five tray entries that paste a recent dictation. Any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hub/dictation/pill/pill_state.h"
#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

// Sends the take's live words to the pill thread; once the pill thread has stopped the words
// are dropped. Never fails. The pill thread draws only the words of its current take.
void post_pill_live_words(TakeId take, std::string text);

// A notice with the level "warning", `title`, no body and no page, flagged as a problem.
PillState warning_notice(std::string_view title);

inline constexpr std::size_t kTrayRecentEntries = 5;

// "dictation.recent.0" … "dictation.recent.4"; requires number < 5.
std::string tray_recent_item(std::size_t number);

// The five tray entries: entry n calls `paste_recent(n)`.
std::array<std::function<void()>, kTrayRecentEntries> tray_recent_entries(
    std::function<void(std::uint8_t number)> paste_recent);

}  // namespace zuvo::hub::dictation::take
