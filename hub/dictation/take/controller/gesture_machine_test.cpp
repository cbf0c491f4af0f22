#include "hub/dictation/take/controller/gesture_machine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::take {
namespace {

constexpr BindingKey kA{0, false};
constexpr BindingKey kB{1, false};

struct Step {
  GestureEvent event;
  std::string effect;  // gesture_actions_text of the step
};

struct Case {
  std::string name;
  GestureMode mode;
  std::vector<Step> steps;
  TakePhase phase_after;
};

TEST(GestureMachine, KeyEdgeTablePerMode) {
  using E = GestureEvent;
  const std::vector<Case> cases = {
      {"hold: press opens, release closes", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::ready(1), "ready-cue"}, {E::released(kA, 900), "close"}},
       TakePhase::finishing},
      {"hold: a quick tap closes before the microphone is ready", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 40), "closed-before-ready+close"}},
       TakePhase::finishing},
      {"toggle: press opens, release nothing, press closes", GestureMode::toggle,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 100), "none"}, {E::ready(1), "ready-cue"},
        {E::pressed(kA, 5000), "close"}, {E::released(kA, 5100), "none"}},
       TakePhase::finishing},
      {"hybrid: a tap goes hands-free; the next press closes and its release is ignored", GestureMode::hybrid,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 300), "none"}, {E::ready(1), "ready-cue"},
        {E::pressed(kA, 8000), "close"}, {E::released(kA, 8100), "none"}},
       TakePhase::finishing},
      {"hybrid: a long hold with speech closes at release", GestureMode::hybrid,
       {{E::pressed(kA, 0), "open"}, {E::ready(1), "ready-cue"}, {E::speech_heard(), "none"},
        {E::released(kA, 1500), "close"}},
       TakePhase::finishing},
      {"hybrid: a long hold without speech stays on hands-free", GestureMode::hybrid,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 4000), "none"}},
       TakePhase::live},
      {"a press while the take finishes is remembered and opens the next take at its end", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 500), "closed-before-ready+close"},
        {E::pressed(kA, 600), "remembered"}, {E::take_ended(1, 2599), "open"}},
       TakePhase::live},
      {"a remembered press older than 2 s is refused when the take ends", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 500), "closed-before-ready+close"},
        {E::pressed(kA, 600), "remembered"}, {E::take_ended(1, 2600), "refused-busy"}},
       TakePhase::idle},
      {"releasing the remembered key forgets it", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::released(kA, 500), "closed-before-ready+close"},
        {E::pressed(kA, 600), "remembered"}, {E::released(kA, 700), "forget-remembered"},
        {E::take_ended(1, 800), "none"}},
       TakePhase::idle},
      {"a second binding takes over the stop of a held take", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::ready(1), "ready-cue"}, {E::pressed(kB, 100), "close"}},
       TakePhase::finishing},
      {"a ready for another take is stale", GestureMode::hold,
       {{E::pressed(kA, 0), "open"}, {E::ready(7), "stale-ready"}},
       TakePhase::live},
      {"presses are refused while not asked", GestureMode::hold,
       {{E::not_asked(true), "none"}, {E::pressed(kA, 0), "refused-admission"}},
       TakePhase::idle},
      {"a reset while live leaves the take finishing; its end makes it idle", GestureMode::toggle,
       {{E::pressed(kA, 0), "open"}, {E::reset(10), "none"}, {E::take_ended(1, 20), "none"}},
       TakePhase::idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GestureMachine m(c.mode);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(gesture_actions_text(gesture_step(m, c.steps[i].event)), c.steps[i].effect);
    }
    EXPECT_EQ(m.phase, c.phase_after);
  }
}

TEST(GestureMachine, TakesAreNumberedFromOneAndOldEndsChangeNothing) {
  GestureMachine m(GestureMode::hold);
  auto first = gesture_step(m, GestureEvent::pressed(kA, 0));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].take, 1u);
  gesture_step(m, GestureEvent::released(kA, 10));
  gesture_step(m, GestureEvent::take_ended(1, 20));
  auto second = gesture_step(m, GestureEvent::pressed(kA, 30));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].take, 2u);
  EXPECT_TRUE(gesture_step(m, GestureEvent::take_ended(1, 40)).empty());
  EXPECT_EQ(m.phase, TakePhase::live);
}

TEST(GestureMachine, LatchedFollowsHandsFreeAndToggle) {
  GestureMachine hybrid(GestureMode::hybrid);
  gesture_step(hybrid, GestureEvent::pressed(kA, 0));
  EXPECT_FALSE(gesture_is_latched(hybrid, kA));
  EXPECT_TRUE(gesture_any_down(hybrid));
  gesture_step(hybrid, GestureEvent::released(kA, 200));
  EXPECT_TRUE(gesture_is_latched(hybrid, kA));
  EXPECT_FALSE(gesture_any_down(hybrid));
  gesture_step(hybrid, GestureEvent::reset(300));
  EXPECT_FALSE(gesture_any_latched(hybrid));
}

TEST(GestureActions, TextNamesEveryCodeInOrder) {
  std::vector<GestureAction> all;
  for (std::uint8_t k = 0; k <= 10; ++k) all.push_back({static_cast<GestureActionKind>(k)});
  EXPECT_EQ(gesture_actions_text(all),
            "open+close+ready-cue+stale-ready+closed-before-ready+remembered+forget-remembered+refused-busy+"
            "refused-admission+ignored+ask-long-release");
  EXPECT_EQ(gesture_actions_text({}), "none");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
