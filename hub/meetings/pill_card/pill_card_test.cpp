#include "hub/meetings/pill_card/pill_card.h"

#include <gtest/gtest.h>

namespace zuvo::hub::meetings {
namespace {

using nlohmann::json;

std::string card_field(const std::optional<MeetingPillCard>& card) {
  std::string out;
  base::codec::JsonWriter w(out);
  w.begin_object();
  w.key("first");
  w.boolean(true);
  write_pill_card_field(w, "card", card);
  w.end_object();
  return out;
}

TEST(MeetingPillCard, EveryVariantWritesKindFirst) {
  const std::pair<std::optional<MeetingPillCard>, const char*> cases[] = {
      {std::nullopt, R"({"first":true,"card":null})"},
      {MeetingPillCard{PillPrompt{false, "Record?", json::parse(R"({"z":1,"a":[1.5,-2,"x"]})"), std::nullopt,
                                  std::nullopt}},
       R"({"first":true,"card":{"kind":"prompt","folded":false,"hint":"Record?","copy":{"a":[1.5,-2,"x"],"z":1},)"
       R"("consent":null,"refusal":null}})"},
      {MeetingPillCard{PillPrompt{true, nullptr, json::array(), json{{"ask", true}}, "Blocked by policy"}},
       R"({"first":true,"card":{"kind":"prompt","folded":true,"hint":null,"copy":[],"consent":{"ask":true},)"
       R"("refusal":"Blocked by policy"}})"},
      {MeetingPillCard{PillStarting{json(18446744073709551615ull)}},
       R"({"first":true,"card":{"kind":"starting","card":18446744073709551615}})"},
      {MeetingPillCard{PillCallEnded{"m1", "Standup", "Keep", "Stop"}},
       R"({"first":true,"card":{"kind":"callEnded","meetingId":"m1","title":"Standup","keep":"Keep","stop":"Stop"}})"},
      {MeetingPillCard{PillNotes{"m2", "Notes", "ready \"now\""}},
       R"({"first":true,"card":{"kind":"notes","meetingId":"m2","word":"Notes","detail":"ready \"now\""}})"},
      {MeetingPillCard{PillStarted{"Sync", "Recording"}},
       R"({"first":true,"card":{"kind":"started","title":"Sync","detail":"Recording"}})"},
  };
  for (const auto& [card, want] : cases) EXPECT_EQ(card_field(card), want);
}

TEST(MeetingPillView, WritesInOrderAndClonesDeep) {
  MeetingPillView view;
  view.shows_pill = true;
  view.card = MeetingPillCard{PillStarting{json{{"step", 1}}}};
  view.meeting_id = "m1";
  view.title = "Weekly";
  view.transcript = PillTranscript::peek;
  view.seq = 42;
  EXPECT_EQ(write_meeting_pill_view(view),
            R"({"showsPill":true,"card":{"kind":"starting","card":{"step":1}},"meetingId":"m1","title":"Weekly",)"
            R"("transcript":"peek","seq":42})");
  EXPECT_EQ(write_meeting_pill_view(MeetingPillView{}),
            R"({"showsPill":false,"card":null,"meetingId":null,"title":"","transcript":"closed","seq":0})");

  MeetingPillView copy = clone_meeting_pill_view(view);
  std::get<PillStarting>(view.card->content).card["step"] = 2;
  EXPECT_EQ(std::get<PillStarting>(copy.card->content).card["step"], 1);
  EXPECT_FALSE(pill_not_shown(copy));
  EXPECT_FALSE(pill_has_no_card(copy));
  EXPECT_TRUE(pill_not_shown(MeetingPillView{}));
  EXPECT_TRUE(pill_has_no_card(clone_meeting_pill_view(MeetingPillView{})));
}

TEST(MeetingMenu, EveryTextEvenWhenDeleteIsOff) {
  MeetingMenu menu{"Actions", "More", "Share", "Copy notes", "Copy transcript", "Show folder", "Report", "Delete",
                   false, "Delete meeting?", "Delete", "This cannot be undone.", "Cancel", "Not deleted", "Retry"};
  std::string out;
  base::codec::JsonWriter w(out);
  w.begin_object();
  write_meeting_menu_field(w, "menu", menu);
  w.end_object();
  EXPECT_EQ(out,
            R"({"menu":{"label":"Actions","help":"More","share":"Share","copyNotes":"Copy notes",)"
            R"("copyTranscript":"Copy transcript","showFolder":"Show folder","report":"Report","delete":"Delete",)"
            R"("canDelete":false,"confirmTitle":"Delete meeting?","confirmDelete":"Delete",)"
            R"("confirmMessage":"This cannot be undone.","cancel":"Cancel","notDeleted":"Not deleted","retry":"Retry"}})");
}

}  // namespace
}  // namespace zuvo::hub::meetings
