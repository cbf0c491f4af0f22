#include "hub/dictation/take/links/pill_links.h"

#include "hub/dictation/pill/pill_channel.h"

namespace zuvo::hub::dictation::take {

void post_pill_live_words(TakeId take, std::string text) {
  // A refused send hands the words back to us; they are simply released.
  (void)pill_send(take, PillState{PillWords{std::move(text)}});
}

PillState warning_notice(std::string_view title) {
  return PillState{PillNotice{"warning", std::string(title), std::nullopt, true, std::nullopt}};
}

std::string tray_recent_item(std::size_t number) { return "dictation.recent." + std::to_string(number); }

std::array<std::function<void()>, kTrayRecentEntries> tray_recent_entries(
    std::function<void(std::uint8_t number)> paste_recent) {
  std::array<std::function<void()>, kTrayRecentEntries> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i] = [paste_recent, n = static_cast<std::uint8_t>(i)] {
      if (paste_recent) paste_recent(n);
    };
  }
  return entries;
}

}  // namespace zuvo::hub::dictation::take
