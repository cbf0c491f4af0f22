#include "hub/meetings/pill_card/pill_card.h"

namespace zuvo::hub::meetings {

std::string write_meeting_pill_view(const MeetingPillView& view) { return base::codec::write_json(view); }

void write_pill_card_field(base::codec::JsonWriter& w, std::string_view key, const std::optional<MeetingPillCard>& card) {
  w.key(key);
  base::codec::Codec<std::optional<MeetingPillCard>>::write(w, card);
}

void write_meeting_menu_field(base::codec::JsonWriter& w, std::string_view key, const MeetingMenu& menu) {
  w.key(key);
  base::codec::Codec<MeetingMenu>::write(w, menu);
}

MeetingPillView clone_meeting_pill_view(const MeetingPillView& view) { return view; }

bool pill_not_shown(const MeetingPillView& view) { return !view.shows_pill; }

bool pill_has_no_card(const MeetingPillView& view) { return !view.card.has_value(); }

}  // namespace zuvo::hub::meetings
