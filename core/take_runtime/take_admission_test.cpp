#include "core/take_runtime/take_admission.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/take_runtime/take_test_support.h"

namespace zuvo::core::take_runtime {
namespace {

using namespace test_support;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

void nothing(Driver&) {}
TakeEventBody begin_event(Driver&) { return ev::Begin{}; }

TEST(TakeAdmission, RefusalsCarryTheirCodeAndChangeNothing) {
  const std::vector<Row> rows = {
      {"empty uid", [](Driver& d) { d.k.uid.clear(); }, begin_event, "invalid_identity"},
      {"129-byte uid", [](Driver& d) { d.k.uid.assign(129, 'u'); }, begin_event, "invalid_identity"},
      {"another account epoch", [](Driver& d) { d.k.account_epoch = "epoch-2"; }, begin_event, "invalid_identity"},
      {"same take again, capturing", [](Driver& d) { d.begin(); }, begin_event, "duplicate_take"},
      {"same take again, settled",
       [](Driver& d) { d.inserting().must(ev::InsertionOutcome{d.awaited(), 0}); }, begin_event, "duplicate_take"},
      {"another take while capturing", [](Driver& d) { d.begin(); d.k = key("take-2", 2); }, begin_event,
       "take_busy"},
      {"another take while held", [](Driver& d) { d.held_pending(); d.k = key("take-2", 2); }, begin_event,
       "take_busy"},
      {"another take while cancelling", [](Driver& d) { d.begin().must(ev::Cancel{}); d.k = key("take-2", 2); },
       begin_event, "take_busy"},
      {"equal generation after a settled take",
       [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), true}); d.k = key("take-2", 1); },
       begin_event, "stale_capture_generation"},
      {"generation 0 on a fresh runtime", [](Driver& d) { d.k.capture_generation = 0; }, begin_event,
       "stale_capture_generation"},
      {"ids exhausted, Begin", [](Driver& d) { d.rt.effect_counter = kMax - 3; }, begin_event,
       "effect_ids_exhausted"},
      {"ids exhausted, epoch change", [](Driver& d) { d.rt.effect_counter = kMax - 3; },
       [](Driver&) -> TakeEventBody { return ev::AccountEpochChanged{"epoch-2"}; }, "effect_ids_exhausted"},
      {"ids exhausted, running take", [](Driver& d) { d.begin(); d.rt.effect_counter = kMax - 3; },
       [](Driver&) -> TakeEventBody { return ev::CaptureStopped{}; }, "effect_ids_exhausted"},
      {"no take", nothing, [](Driver&) -> TakeEventBody { return ev::CaptureStopped{}; }, "no_take"},
      {"no take, abandon", nothing, [](Driver&) -> TakeEventBody { return ev::Abandon{}; }, "no_take"},
      {"other connection generation", [](Driver& d) { d.begin(); d.k.connection_generation = 8; },
       [](Driver&) -> TakeEventBody { return ev::CaptureStopped{}; }, "stale_identity"},
      {"other take's uid", [](Driver& d) { d.begin(); d.k.uid = "take-2"; },
       [](Driver&) -> TakeEventBody { return ev::Cancel{}; }, "stale_identity"},
      {"empty epoch", nothing, [](Driver&) -> TakeEventBody { return ev::AccountEpochChanged{""}; },
       "invalid_account_epoch"},
      {"1025-byte epoch", nothing,
       [](Driver&) -> TakeEventBody { return ev::AccountEpochChanged{std::string(1025, 'e')}; },
       "invalid_account_epoch"},
  };
  run_rows(rows);
}

TEST(TakeAdmission, AdmitsFreshTakes) {
  Driver d;
  d.k.uid.assign(128, 'u');
  const TakeStepResult r = d.send(ev::Begin{true, false, true, 0});
  ASSERT_TRUE(r.accepted);
  EXPECT_TRUE(r.effects.empty());
  EXPECT_EQ(d.take().identity, d.k);
  EXPECT_EQ(d.take().phase, P::Capturing);
  EXPECT_TRUE(d.take().online_retry_allowed);
  EXPECT_FALSE(d.take().local_fallback_allowed);
  EXPECT_TRUE(d.take().insertion_closed);
  EXPECT_TRUE(d.take().early_phase);
  EXPECT_FALSE(d.take().has_result_class());
  EXPECT_EQ(d.rt.last_capture_generation, 1u);

  // A finished take gives way to the next capture, which starts clean.
  Driver s;
  s.durable().must(ev::DispatchDecision{s.awaited(), true});
  ASSERT_EQ(s.take().phase, P::Settled);
  const std::uint64_t counter = s.rt.effect_counter;
  s.k = key("take-2", 2);
  ASSERT_TRUE(s.send(ev::Begin{}).accepted);
  EXPECT_EQ(s.take().identity.uid, "take-2");
  EXPECT_EQ(s.take().last_effect_id, 0u);
  EXPECT_FALSE(s.take().seal);
  EXPECT_EQ(s.rt.effect_counter, counter) << "effect ids are never reused";
  EXPECT_EQ(s.rt.last_capture_generation, 2u);
}

TEST(TakeAdmission, AccountEpochChange) {
  Driver d;
  d.sealed();
  auto current = std::make_shared<std::atomic<bool>>(true);
  d.rt.take->attempt = TakeAttempt{d.awaited(), current};

  // The same epoch again changes nothing.
  TakeStepResult same = d.send(ev::AccountEpochChanged{kEpoch});
  EXPECT_TRUE(same.accepted);
  EXPECT_TRUE(same.effects.empty());
  ASSERT_TRUE(d.rt.take);
  EXPECT_EQ(d.take().phase, P::Sealed);
  EXPECT_TRUE(current->load());

  const TakeKey old = d.k;
  TakeStepResult r = d.send(ev::AccountEpochChanged{"epoch-2"});
  ASSERT_TRUE(r.accepted);
  ASSERT_EQ(kinds(r), std::vector<K>{K::Discard});
  EXPECT_EQ(r.effects[0].identity, old);
  EXPECT_FALSE(d.rt.take);
  EXPECT_FALSE(current->load()) << "the dropped take's attempt must stop";
  EXPECT_EQ(d.rt.account_epoch, "epoch-2");
  EXPECT_EQ(d.rt.last_capture_generation, 0u);

  // Old-epoch events find no take; a new take may start again from generation 1.
  EXPECT_EQ(d.send(ev::CaptureStopped{}).error, "no_take");
  d.k = TakeKey{"take-9", "epoch-2", 1, 7};
  EXPECT_TRUE(d.send(ev::Begin{}).accepted);
  d.k.account_epoch = kEpoch;
  EXPECT_EQ(d.send(ev::CaptureStopped{}).error, "stale_identity");
}

TEST(TakeAdmission, ExhaustionStartsPastTwoToTheSixtyFourMinusFive) {
  Driver d;
  d.rt.effect_counter = kMax - 4;  // three ids left: enough for any step
  d.sealed();
  EXPECT_EQ(d.awaited(), kMax - 3);
  EXPECT_EQ(d.send(ev::Cancel{}).error, "effect_ids_exhausted");
}

ev::Restore restore_of(std::function<void(ev::Restore&)> set) {
  ev::Restore r;
  set(r);
  return r;
}

TEST(TakeRestore, RefusalsCarryTheirCodeAndChangeNothing) {
  auto restore = [](std::function<void(ev::Restore&)> set) {
    return [set](Driver&) -> TakeEventBody { return restore_of(set); };
  };
  auto with_seal = [](std::function<void(SealedSource&)> spoil) {
    return [spoil](ev::Restore& r) {
      r.seal = seal_for("take-1");
      spoil(*r.seal);
    };
  };
  const std::vector<Row> rows = {
      {"empty uid", [](Driver& d) { d.k.uid.clear(); }, restore([](auto&) {}), "invalid_identity"},
      {"another epoch", [](Driver& d) { d.k.account_epoch = "x"; }, restore([](auto&) {}), "invalid_identity"},
      {"a finished take is still there",
       [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), true}); d.k = key("take-2", 2); },
       restore([](auto&) {}), "take_busy"},
      {"seal: empty source", nothing, restore(with_seal([](SealedSource& s) { s.source.clear(); })),
       "invalid_seal"},
      {"seal: other take", nothing, restore(with_seal([](SealedSource& s) { s.take_uid = "take-2"; })),
       "invalid_seal"},
      {"seal: 63 digits", nothing, restore(with_seal([](SealedSource& s) { s.sha256.pop_back(); })),
       "invalid_seal"},
      {"seal: not hex", nothing, restore(with_seal([](SealedSource& s) { s.sha256[5] = 'g'; })), "invalid_seal"},
      {"seal: zero length", nothing, restore(with_seal([](SealedSource& s) { s.length = 0; })), "invalid_seal"},
      {"class 4", nothing, restore([](auto& r) { r.result_class = 4; }), "invalid_restore"},
      {"class 5", nothing, restore([](auto& r) { r.result_class = 5; }), "invalid_restore"},
      {"incomplete audio with a result", nothing,
       restore([](auto& r) { r.incomplete_audio = true; r.result_class = 0; }), "invalid_restore"},
      {"deleted with a result", nothing, restore([](auto& r) { r.deleted = true; r.result_class = 2; }),
       "invalid_restore"},
      {"remote pending with a result", nothing,
       restore([](auto& r) { r.remote_pending = true; r.result_class = 0; }), "invalid_restore"},
      {"operation without id", nothing, restore([](auto& r) { r.recovery_op = RecoveryOperation{"", ""}; }),
       "invalid_restore"},
      {"previous operation with a 129-byte ref", nothing,
       restore([](auto& r) { r.previous_op = RecoveryOperation{"p", std::string(129, 'r')}; }),
       "invalid_restore"},
  };
  run_rows(rows);
}

TEST(TakeRestore, DispositionFollowsTheStoredState) {
  struct Case {
    const char* name;
    std::function<void(ev::Restore&)> set;
    P phase;
    const char* reason;
    bool remote_pending;
    std::uint8_t route;
  };
  const Case cases[] = {
      {"deleted", [](auto& r) { r.deleted = true; r.incomplete_audio = true; }, P::Deleted, "deleted", false, 1},
      {"incomplete audio", [](auto& r) { r.incomplete_audio = true; }, P::Held, "incomplete_audio", false, 1},
      {"nothing stored", [](auto&) {}, P::Held, "held_recovery", false, 1},
      {"online op, no result", [](auto& r) { r.recovery_op = op(); }, P::Held, "held_recovery", true, 1},
      {"local op, no result", [](auto& r) { r.recovery_op = op(); r.local_recovery_selected = true; }, P::Held,
       "held_recovery", false, 2},
      {"remote pending", [](auto& r) { r.remote_pending = true; r.local_recovery_selected = true; }, P::Held,
       "held_recovery", true, 2},
      {"class 2 result", [](auto& r) { r.result_class = 2; r.recovery_op = op(); }, P::Held, "history_only",
       false, 1},
      {"class 0 result", [](auto& r) { r.result_class = 0; r.seal = seal_for("take-1"); }, P::Settled,
       "history_only", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.rt.effect_counter = 40;
    d.rt.last_capture_generation = 90;  // no ordering check on restore
    const TakeStepResult r = d.send(restore_of(c.set));
    ASSERT_TRUE(r.accepted) << r.error.value_or("");
    ASSERT_EQ(r.effects.size(), 1u);
    EXPECT_EQ(r.effects[0], (TakeEffect{d.k, K::Settle, 0, 0, {}, {}, c.reason, 41}));
    EXPECT_EQ(d.take().phase, c.phase);
    EXPECT_EQ(d.take().remote_outcome_pending, c.remote_pending);
    EXPECT_EQ(d.take().route, c.route);
    EXPECT_TRUE(d.take().insertion_closed);
    EXPECT_EQ(d.take().foreground_class, 3);
    EXPECT_FALSE(d.take().early_phase);
    EXPECT_EQ(d.rt.last_capture_generation, 1u);
  }
}

TEST(TakeRestore, RestoredTakeGoesOnThroughRecovery) {
  Driver d;
  ASSERT_TRUE(d.send(ev::Restore{.seal = seal_for("take-1"), .recovery_op = op()}).accepted);
  // The stored online operation may still be answered at the service: no second online retry.
  EXPECT_EQ(d.send(ev::RetryRequested{op(), true, true, 1}).error, "pending_remote_outcome");
  TakeStepResult r = d.send(ev::LocalFallbackRequested{op("local-1"), true});
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(d.take().previous_op, op());
  r = d.send(ev::RecoveryOperationPersisted{op("local-1"), d.awaited(), true});
  ASSERT_EQ(kinds(r), std::vector<K>{K::StartAttempt});
  EXPECT_EQ(r.effects[0].route, 2);
  r = d.send(ev::RecognitionOutcome{.effect_id = d.awaited(), .result_class = 0});
  ASSERT_TRUE(r.accepted);
  // Restored takes never type: the stored result goes to history only.
  r = d.send(ev::ResultPersisted{seal_for("take-1"), d.awaited(), true});
  ASSERT_EQ(kinds(r), (std::vector<K>{K::SealedRecord, K::Settle}));
  EXPECT_EQ(r.effects[1].reason, "history_only");
  EXPECT_EQ(d.take().phase, P::Settled);
}

}  // namespace
}  // namespace zuvo::core::take_runtime
