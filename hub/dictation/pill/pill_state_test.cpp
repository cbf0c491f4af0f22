#include "hub/dictation/pill/pill_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hub/dictation/pill/pet_view.h"

namespace zuvo::hub::dictation {
namespace {

PillState learn_card() {
  return PillState{PillLearnCard{7, {{"teh", "the"}, {"zuvo", "Zuvo"}}, "Add to My Words?", "Not now", "hint", 8000, false}};
}

Card kept_card() {
  return Card{"Kept safe", "Not delivered", std::nullopt, "hello \"there\"", "Open History", "Dismiss", "Close it",
              "Copy", "Copy the text"};
}

TEST(PillState, ValueTextPerKind) {
  struct Case {
    PillState state;
    std::string text;
  };
  const Case cases[] = {
      {PillState{PillRest{}}, R"({"kind":"rest"})"},
      {PillState{PillListening{"Starting\u2026"}}, "{\"kind\":\"listening\",\"label\":\"Starting\u2026\"}"},
      {PillState{PillWords{"hello"}}, R"({"kind":"words","text":"hello"})"},
      {PillState{PillHandsFree{18446744073709551615u, std::nullopt, 255, "Ctrl"}},
       R"({"finishKey":"Ctrl","kind":"handsFree","lines":255,"sinceMs":18446744073709551615,"words":null})"},
      {PillState{PillHandsFree{5, "so far", 1, "Esc"}},
       R"({"finishKey":"Esc","kind":"handsFree","lines":1,"sinceMs":5,"words":"so far"})"},
      {PillState{PillWorking{"Transcribing"}}, R"({"kind":"working","word":"Transcribing"})"},
      {PillState{PillChip{true, 22}}, R"({"height":22,"kind":"chip","listening":true})"},
      {PillState{PillInserted{}}, R"({"kind":"inserted"})"},
      {PillState{PillNotice{"info", "Saved", std::nullopt, false, std::nullopt}},
       R"({"detail":null,"icon":"info","kind":"notice","problem":false,"title":"Saved"})"},
      {learn_card(),
       R"({"added":false,"dismissHelp":"Not now","hint":"hint","id":7,"kind":"learnCard","ms":8000,)"
       R"("pairs":[{"new":"the","old":"teh"},{"new":"Zuvo","old":"zuvo"}],"title":"Add to My Words?"})"},
      {PillState{kept_card()},
       R"({"copy":"Copy","copyHelp":"Copy the text","dismiss":"Dismiss","dismissHelp":"Close it",)"
       R"("eyebrow":"Kept safe","kind":"keptSafe","openHistory":"Open History","quote":"hello \"there\"",)"
       R"("sentence":null,"title":"Not delivered"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pill_state_value(c.state).dump(), c.text) << pill_kind(c.state);
    EXPECT_EQ(base::codec::write_json(c.state), c.text) << pill_kind(c.state);
  }
}

TEST(PillState, NoticeOpensOnlyWhenAPageIsGiven) {
  const auto without = pill_state_value(pill_warning_notice("Text not inserted", "Try again."));
  EXPECT_FALSE(without.contains("opens"));
  EXPECT_EQ(without.dump(),
            R"({"detail":"Try again.","icon":"warning","kind":"notice","problem":true,"title":"Text not inserted"})");

  const auto with = pill_state_value(pill_warning_notice("Cloud dictation isn't ready", "", "account"));
  EXPECT_EQ(with.at("opens"), "account");
  EXPECT_EQ(with.at("detail"), "");  // the detail is always present, even empty
}

TEST(PillState, UnfinishedNotice) {
  const auto v = pill_state_value(pill_unfinished_notice());
  const auto title = v.at("title").get<std::string>();
  EXPECT_EQ(title, "Couldn\u2019t finish");
  EXPECT_EQ(title.size(), 17u);
  EXPECT_EQ(v.dump(), "{\"detail\":\"Your recording is saved in History.\",\"icon\":\"warning\",\"kind\":\"notice\","
                      "\"opens\":\"history\",\"problem\":true,\"title\":\"Couldn\u2019t finish\"}");
}

TEST(PetView, CardIsNullOrTheWholeState) {
  PetView view{"idle", "Resting", std::nullopt, "Notes", std::nullopt, std::nullopt, false, false, true, -3,
               true, false, std::nullopt};
  EXPECT_EQ(base::codec::write_json(view),
            R"({"asset":"idle","state":"Resting","bubble":null,"app":"Notes","words":null,"note":null,)"
            R"("listening":false,"active":false,"animate":true,"side":-3,"topFixed":true,"leadingFixed":false,)"
            R"("card":null})");

  view.card = pet_card(learn_card());
  const auto text = base::codec::write_json(view);
  const auto card_at = text.find(R"("card":)");
  ASSERT_NE(card_at, std::string::npos);
  EXPECT_EQ(text.substr(card_at + 7), pill_state_value(learn_card()).dump() + "}");
}

TEST(PetView, OnlyCardKindsGoBesideThePet) {
  EXPECT_TRUE(pet_card(learn_card()).has_value());
  EXPECT_TRUE(pet_card(PillState{kept_card()}).has_value());
  EXPECT_FALSE(pet_card(PillState{PillWords{"x"}}).has_value());
  EXPECT_FALSE(pet_card(pill_unfinished_notice()).has_value());
}

TEST(QuickInsertRow, AllMembersAlwaysWritten) {
  EXPECT_EQ(base::codec::write_json(QuickInsertRow{"favorites", "f-1", "line\nbreak", ""}),
            R"({"source":"favorites","id":"f-1","text":"line\nbreak","subtitle":""})");
}

}  // namespace
}  // namespace zuvo::hub::dictation
