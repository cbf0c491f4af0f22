// Publication of pill states through the real pill thread, the real shell and a real settings
// file. The publication's state lives for the whole process, so every case uses take numbers
// above all earlier ones.

#include "hub/dictation/pill/pill_publication.h"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/dictation/pill/kept_safe_card.h"
#include "hub/dictation/pill/pet.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/pill/take_outcome.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/shell/shell_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation {
namespace {

using nlohmann::json;

PillState working(std::string word) { return PillState{PillWorking{std::move(word)}}; }
PillState listening() { return PillState{PillListening{"Listening"}}; }
PillState inserted() { return PillState{PillInserted{}}; }
PillState rest() { return PillState{PillRest{}}; }
PillState notice(std::string icon, bool problem) {
  return PillState{PillNotice{std::move(icon), "Title", std::nullopt, problem, std::nullopt}};
}

// Takes not used by any earlier publication.
std::uint64_t fresh_take() {
  static std::atomic<std::uint64_t> next{1000};
  return next.fetch_add(1000) + latest_take_number();
}

// One shell with the pill window and the pill thread, shared by every case.
class Shell {
 public:
  static Shell& get() {
    static Shell s;
    return s;
  }
  shell::App& app() { return app_; }
  // Pill payloads received so far, and waiting for more.
  shell::Recorder<json>& pill() { return pill_; }

 private:
  Shell() : app_(make()) {
    app_.listen(std::string(kPillEvent), [this](const shell::Event& e) { pill_.add(e.payload); });
    EXPECT_TRUE(start_pill_threads(app_));
  }
  static shell::App make() {
    shell::AppBuilder builder(shell::test_config({shell::window_named("main"),
                                                  shell::window_named(std::string(kPillWindowLabel))}));
    auto app = builder.build();
    if (!app) std::abort();
    return *app;
  }
  shell::App app_;
  shell::Recorder<json> pill_;
};

// Publishes `states` and answers the payloads the pill drew for them; `drawn` says how many.
std::vector<json> publish_all(const std::vector<std::pair<std::uint64_t, PillState>>& states, std::size_t drawn) {
  auto& pill = Shell::get().pill();
  const auto before = pill.values().size();
  for (const auto& [take, state] : states) publish_take_pill_state(take, state);
  EXPECT_TRUE(pill.wait_for_count(before + drawn));
  auto all = pill.values();
  return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
}

TEST(TakeOutcomes, EachKindFinishesTheTakeOrLeavesItOpen) {
  struct Case {
    PillState state;
    std::optional<std::string_view> outcome;
  };
  const std::vector<Case> cases = {
      {rest(), "cancelled"},
      {inserted(), "posted"},
      {notice("micOff", true), "nothing_heard"},
      {notice("micOff", false), "nothing_heard"},
      {notice("warning", true), "failed"},
      {notice("check", false), "posted"},
      {kept_safe_card("text", std::nullopt, false), "failed"},
      {listening(), std::nullopt},
      {PillState{PillWords{"hi"}}, std::nullopt},
      {PillState{PillHandsFree{}}, std::nullopt},
      {working("Typing"), std::nullopt},
      {PillState{PillChip{}}, std::nullopt},
      {PillState{PillLearnCard{}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = take_outcome_for(c.state);
    SCOPED_TRACE(std::string(pill_kind(c.state)));
    ASSERT_EQ(got.has_value(), c.outcome.has_value());
    if (got) {
      EXPECT_EQ(take_outcome_name(*got), *c.outcome);
    }
  }
}

TEST(PillPublication, WaiterGetsExactlyOneOutcome) {
  Shell::get();
  const auto take = fresh_take();
  auto waiter = register_take_outcome_waiter(take);
  publish_all({{take, listening()}, {take, PillState{PillLearnCard{}}}}, 2);
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(take_has_outcome_waiter(take));

  // The first finishing state decides; the later ones find no waiter.
  publish_all({{take, notice("micOff", false)}, {take, inserted()}, {take, rest()}}, 3);
  EXPECT_EQ(waiter.get(), TakeOutcome::nothing_heard);
  EXPECT_FALSE(take_has_outcome_waiter(take));
}

TEST(PillPublication, OvertakenTakeIsDroppedBeforeAnyoneSeesIt) {
  Shell::get();
  const auto take = fresh_take();
  auto old_waiter = register_take_outcome_waiter(take);
  // Take+1 shows first; take's later "rest" is neither drawn nor told.
  const auto drawn = publish_all({{take + 1, listening()}, {take, rest()}, {take + 1, working("marker")}}, 2);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]["kind"], "listening");
  EXPECT_EQ(drawn[1]["word"], "marker");
  EXPECT_EQ(old_waiter.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(take_has_outcome_waiter(take));
  EXPECT_EQ(latest_take_number(), take + 1);
  publish_all({{take + 1, inserted()}}, 1);  // leaves the waiter of the old take for nobody
}

TEST(PillPublication, OfflineNoticeHoldsWhileTheTakeStaysInProgress) {
  Shell::get();
  const std::string kNotice(kOfflineWorkingNotice);
  struct Step {
    std::uint64_t take_offset;
    PillState state;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> words;  // the "working" words drawn, in order
  };
  const std::vector<Case> cases = {
      {"later working word is replaced", {{0, working(kNotice)}, {0, working("Transcribing")}}, {kNotice, kNotice}},
      {"other in-progress kinds keep it",
       {{0, working(kNotice)}, {0, listening()}, {0, PillState{PillChip{}}}, {0, working("Typing")}},
       {kNotice, kNotice}},
      {"a finished state ends it", {{0, working(kNotice)}, {0, inserted()}, {0, working("Typing")}}, {kNotice, "Typing"}},
      {"a learn card ends it", {{0, working(kNotice)}, {0, PillState{PillLearnCard{}}}, {0, working("Typing")}},
       {kNotice, "Typing"}},
      {"a newer take ends it", {{0, working(kNotice)}, {1, working("Transcribing")}}, {kNotice, "Transcribing"}},
      {"shorter text is no notice",
       {{0, working(kNotice.substr(0, kNotice.size() - 1))}, {0, working("Transcribing")}},
       {kNotice.substr(0, kNotice.size() - 1), "Transcribing"}},
      {"longer text is no notice", {{0, working(kNotice + " ")}, {0, working("Transcribing")}},
       {kNotice + " ", "Transcribing"}},
      {"one byte differs",
       {{0, working("No internet. Finishing on this PC!")}, {0, working("Transcribing")}},
       {"No internet. Finishing on this PC!", "Transcribing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto take = fresh_take();
    std::vector<std::pair<std::uint64_t, PillState>> states;
    for (const auto& s : c.steps) states.emplace_back(take + s.take_offset, s.state);
    const auto drawn = publish_all(states, states.size());
    std::vector<std::string> words;
    for (const auto& p : drawn) {
      if (p["kind"] == "working") words.push_back(p["word"]);
    }
    EXPECT_EQ(words, c.words);
  }
}

TEST(PillPublication, ConcurrentPublishersReachThePillInTakeOrder) {
  Shell::get();
  auto& pill = Shell::get().pill();
  const auto before = pill.values().size();
  const auto base = fresh_take();
  std::atomic<std::uint64_t> next{base};
  std::vector<std::thread> publishers;
  for (int t = 0; t < 8; ++t) {
    publishers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const auto take = next.fetch_add(1) + 1;
        publish_take_pill_state(take, working(std::to_string(take)));
        publish_take_pill_state(take, working(std::to_string(take)));  // the same take twice is allowed
      }
    });
  }
  for (auto& p : publishers) p.join();
  const auto last = next.load();
  EXPECT_EQ(latest_take_number(), last);

  // A final state of a newer take marks the end of the stream.
  const auto marker = last + 1;
  publish_take_pill_state(marker, working(std::to_string(marker)));
  std::uint64_t previous = 0;
  for (;;) {
    auto all = pill.values();
    if (!all.empty() && all.back()["word"] == std::to_string(marker)) break;
    ASSERT_TRUE(pill.wait_for_count(all.size() + 1));
  }
  const auto all = pill.values();
  ASSERT_GT(all.size(), before);
  for (std::size_t i = before; i < all.size(); ++i) {
    const auto take = std::stoull(all[i]["word"].get<std::string>());
    EXPECT_GE(take, previous) << "state " << i;
    previous = take;
  }
}

TEST(PetSettings, WantedAndSize) {
  struct Wanted {
    std::optional<json> show, where;
    bool wanted;
  };
  const std::vector<Wanted> wanted = {
      {json(true), std::nullopt, true},        {json(false), json("pet"), true},
      {json(false), json("pill"), false},      {std::nullopt, json("pet"), true},
      {json("true"), json("Pet"), false},      {json(1), std::nullopt, false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : wanted) {
    EXPECT_EQ(pet_wanted(c.show, c.where), c.wanted)
        << (c.show ? c.show->dump() : "none") << " " << (c.where ? c.where->dump() : "none");
  }
  struct Size {
    std::optional<json> value;
    std::uint32_t size;
  };
  const std::vector<Size> sizes = {
      {json(250), 250},        {json(0), 0},          {json(250.0), 250},        {json(-3), 192},
      {json(12.5), 192},       {json("250"), 192},    {std::nullopt, 192},       {json(nullptr), 192},
      {json(5000000000ULL), 192},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(pet_size_setting(c.value), c.size) << (c.value ? c.value->dump() : "none");
  }
}

TEST(KeptSafeCard, QuoteIsTheTextOnOneLine) {
  const auto card = std::get<Card>(kept_safe_card("  first\r\nsecond\rthird\n ", "Why.", false).state);
  EXPECT_EQ(card.quote, "first second third");
  EXPECT_EQ(card.sentence, "Why.");
  EXPECT_EQ(card.title, "Couldn\u2019t type it here");
  EXPECT_EQ(card.eyebrow, "Dictation \u00b7 not typed");
  EXPECT_EQ(card.copy, "Copy");
  EXPECT_EQ(std::get<Card>(kept_safe_card("x", std::nullopt, true).state).copy, "Copy again");
}

// The pet follows the takes and the settings; runs last among the shell cases since it starts the pet.
TEST(PillPublication, PetCardFollowsKeptDictationAndSettings) {
  zuvo::testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({"showZuvoPet": true, "petSize": 256})";
  auto& app = Shell::get().app();
  ASSERT_TRUE(platform::settings_open_in(app, dir.path(), false));
  pet_start(app);

  auto& pill = Shell::get().pill();
  const auto before = pill.values().size();
  const auto take = fresh_take();
  publish_kept_dictation(take, "first line\nsecond line", "It was kept.", "entry-1");
  publish_take_pill_state(take, working("marker"));
  ASSERT_TRUE(pill.wait_for_count(before + 2));  // the card, then the marker
  EXPECT_EQ(pill.values()[before]["kind"], "keptSafe");

  auto pet_events = app.emitted(kPetWindowLabel);
  ASSERT_FALSE(pet_events.empty());
  const auto window = app.window(kPetWindowLabel);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->config.visible);
  auto card_view = std::find_if(pet_events.rbegin(), pet_events.rend(),
                                [](const shell::Event& e) { return e.payload["card"].is_object(); });
  ASSERT_NE(card_view, pet_events.rend());
  EXPECT_EQ(card_view->payload["card"]["kind"], "keptSafe");
  EXPECT_EQ(card_view->payload["card"]["quote"], "first line second line");
  EXPECT_EQ(card_view->payload["side"], 256);
  EXPECT_EQ(card_view->payload["state"], "Action needed");

  const auto kept = kept_dictation();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "first line\nsecond line");
  EXPECT_EQ(kept->entry_id, "entry-1");
  EXPECT_EQ(kept->take, take);

  // A newer take clears the card beside the pet.
  publish_all({{take + 1, listening()}}, 1);
  pet_events = app.emitted(kPetWindowLabel);
  EXPECT_TRUE(pet_events.back().payload["card"].is_null());
  EXPECT_EQ(pet_events.back().payload["state"], "Listening");

  ASSERT_TRUE(take_kept_dictation());
  EXPECT_FALSE(kept_dictation());

  // A closed settings store does not want the pet: the window hides.
  platform::settings_close();
  apply_pet_window_state();
  EXPECT_FALSE(app.window(kPetWindowLabel)->config.visible);
}

}  // namespace
}  // namespace zuvo::hub::dictation
