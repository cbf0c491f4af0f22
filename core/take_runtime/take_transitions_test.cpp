#include "core/take_runtime/take_transitions.h"

#include <gtest/gtest.h>

#include "core/take_runtime/take_test_support.h"

namespace zuvo::core::take_runtime {
namespace {

using namespace test_support;

template <class E>
std::function<TakeEventBody(Driver&)> fixed(E e) {
  return [e](Driver&) -> TakeEventBody { return e; };
}

TEST(TakeTransitions, MainRoadFromCaptureToInsertedText) {
  Driver d;
  d.begin();
  EXPECT_TRUE(d.must(ev::CaptureReleased{}).effects.empty());

  TakeStepResult r = d.must(ev::AudioSealed{seal_for(d.k.uid)});
  ASSERT_EQ(kinds(r), std::vector<K>{K::StartAttempt});
  EXPECT_EQ(r.effects[0].route, 0);
  EXPECT_EQ(d.take().phase, P::Sealed);
  EXPECT_TRUE(d.take().early_phase);

  // The seal is recorded beside the running attempt, once.
  const std::uint64_t attempt = d.awaited();
  r = d.must(ev::SealPersisted{seal_for(d.k.uid), attempt, true});
  ASSERT_EQ(kinds(r), std::vector<K>{K::SealedRecord});
  EXPECT_EQ(r.effects[0].effect_id, attempt + 1);
  EXPECT_EQ(d.awaited(), attempt);
  EXPECT_TRUE(d.must(ev::SealPersisted{seal_for(d.k.uid), attempt, true}).effects.empty());

  r = d.must(ev::RecognitionOutcome{.effect_id = attempt, .result_class = 0});
  ASSERT_EQ(kinds(r), std::vector<K>{K::ResultClassified});
  EXPECT_EQ(d.take().phase, P::Recognized);
  EXPECT_FALSE(d.take().early_phase);

  r = d.must(ev::ResultPersisted{seal_for(d.k.uid), d.awaited(), true});
  EXPECT_EQ(kinds(r), std::vector<K>{K::ReadyToDispatch}) << "the seal record was already sent";
  EXPECT_EQ(d.take().phase, P::Durable);

  r = d.must(ev::DispatchCheck{good_dispatch(), d.awaited(), true});
  EXPECT_EQ(kinds(r), std::vector<K>{K::RequestAuthorization});
  EXPECT_TRUE(d.take().dispatch_authorized);
  r = d.must(ev::InsertionAuthorization{d.awaited(), 1});
  EXPECT_EQ(kinds(r), std::vector<K>{K::InsertionAuthorized});
  r = d.must(ev::InsertionCheck{good_insertion(), d.awaited()});
  EXPECT_EQ(kinds(r), std::vector<K>{K::InsertNow});
  EXPECT_EQ(d.take().phase, P::Inserting);
  EXPECT_TRUE(d.must(ev::DispatchStillValid{good_insertion()}).effects.empty());

  r = d.must(ev::InsertionOutcome{d.awaited(), 0});
  EXPECT_TRUE(r.effects.empty());
  EXPECT_EQ(d.take().phase, P::Settled);
  EXPECT_FALSE(r.late_delivery_pending);
}

TEST(TakeTransitions, RoadSteps) {
  auto awaited = [](auto make) { return [make](Driver& d) -> TakeEventBody { return make(d.awaited()); }; };
  const std::vector<Row> rows = {
      // capture
      {"stop while capturing", [](Driver& d) { d.begin(); }, fixed(ev::CaptureStopped{}), {}, P::Capturing},
      {"stop after sealing", [](Driver& d) { d.sealed(); }, fixed(ev::CaptureStopped{}), "unexpected_event"},
      {"seal for another take", [](Driver& d) { d.begin(); }, fixed(ev::AudioSealed{seal_for("take-2")}),
       "invalid_seal"},
      {"sealed without a source", [](Driver& d) { d.begin(); }, fixed(ev::AudioSealed{}), {}, P::Sealed,
       {K::StartAttempt}},
      {"sealed twice", [](Driver& d) { d.sealed(); }, fixed(ev::AudioSealed{}), "unexpected_event"},
      // seal record
      {"seal not persisted", [](Driver& d) { d.sealed(); },
       awaited([](auto id) { return ev::SealPersisted{seal_for("take-1"), id, false}; }), "persistence_failed"},
      {"seal persisted, other seal", [](Driver& d) { d.sealed(); },
       awaited([](auto id) {
         auto s = seal_for("take-1");
         s.length = 1;
         return ev::SealPersisted{s, id, true};
       }),
       "invalid_seal"},
      // recognition
      {"outcome quoting an old id", [](Driver& d) { d.sealed(); },
       awaited([](auto id) { return ev::RecognitionOutcome{.effect_id = id - 1, .result_class = 0}; }),
       "stale_effect"},
      {"outcome quoting id 0 on a fresh take", [](Driver& d) { d.begin(); },
       fixed(ev::RecognitionOutcome{.effect_id = 0}), "stale_effect"},
      {"outcome before sealing", [](Driver& d) { d.begin().must(ev::Cancel{}); },
       awaited([](auto id) { return ev::RecognitionOutcome{.effect_id = id}; }), "unexpected_event"},
      {"class 3", [](Driver& d) { d.sealed(); },
       awaited([](auto id) { return ev::RecognitionOutcome{.effect_id = id, .result_class = 3}; }), {},
       P::Recognized, {K::ResultClassified}},
      {"class 200", [](Driver& d) { d.sealed(); },
       awaited([](auto id) { return ev::RecognitionOutcome{.effect_id = id, .result_class = 200}; }), {},
       P::Recognized, {K::ResultClassified}},
      {"class 5", [](Driver& d) { d.sealed(); },
       awaited([](auto id) { return ev::RecognitionOutcome{.effect_id = id, .result_class = 5}; }), {},
       P::Unresolved, {K::NoUsableResult}},
      // persistence
      {"persisted with the wrong seal", [](Driver& d) { d.sealed().outcome(0); },
       awaited([](auto id) { return ev::ResultPersisted{std::nullopt, id, true}; }), {}, P::Settled, {K::Settle}},
      {"not persisted, recognized", [](Driver& d) { d.sealed().outcome(0); },
       awaited([](auto id) { return ev::ResultPersisted{seal_for("take-1"), id, false}; }), {}, P::Settled,
       {K::Settle}},
      {"not persisted, unresolved", [](Driver& d) { d.sealed().outcome(5); },
       awaited([](auto id) { return ev::ResultPersisted{seal_for("take-1"), id, false}; }), "persistence_failed"},
      {"not persisted, unresolved, wrong seal", [](Driver& d) { d.sealed().outcome(5); },
       awaited([](auto id) { return ev::ResultPersisted{std::nullopt, id, false}; }), {}, P::Settled,
       {K::Settle}},
      {"class 0, insertion closed", [](Driver& d) { d.begin(ev::Begin{.insertion_closed = true}); d.must(ev::AudioSealed{}); d.outcome(0); },
       awaited([](auto id) { return ev::ResultPersisted{std::nullopt, id, true}; }), {}, P::Settled,
       {K::Settle}},
      {"class 0, seal record not yet sent", [](Driver& d) { d.sealed().outcome(0); },
       awaited([](auto id) { return ev::ResultPersisted{seal_for("take-1"), id, true}; }), {}, P::Durable,
       {K::SealedRecord, K::ReadyToDispatch}},
      {"class 2 is held", [](Driver& d) { d.sealed().outcome(2); },
       awaited([](auto id) { return ev::ResultPersisted{seal_for("take-1"), id, true}; }), {}, P::Held,
       {K::SealedRecord, K::Settle}},
      {"class 1 is history only", [](Driver& d) { d.sealed().outcome(1); },
       awaited([](auto id) { return ev::ResultPersisted{seal_for("take-1"), id, true}; }), {}, P::Settled,
       {K::SealedRecord, K::Settle}},
      // dispatch
      {"dispatch check fails a guard", [](Driver& d) { d.durable(); },
       awaited([](auto id) {
         auto f = good_dispatch();
         f.screen_locked = true;
         return ev::DispatchCheck{f, id, true};
       }),
       {}, P::Settled, {K::Settle}},
      {"dispatch check without authorising", [](Driver& d) { d.durable(); },
       awaited([](auto id) { return ev::DispatchCheck{good_dispatch(), id, false}; }), {},
       P::AwaitingAuthorization, {K::RequestAuthorization}},
      {"dispatch decision, newer capture", [](Driver& d) { d.durable(); },
       awaited([](auto id) { return ev::DispatchDecision{id, false, false, false, true}; }), {}, P::Settled,
       {K::Settle}},
      {"dispatch before the result is stored", [](Driver& d) { d.sealed().outcome(0); },
       awaited([](auto id) { return ev::DispatchDecision{id, false, true, false, true}; }), "unexpected_event"},
      {"authorisation refused", [](Driver& d) { d.awaiting(); },
       awaited([](auto id) { return ev::InsertionAuthorization{id, 2}; }), {}, P::Settled, {K::Settle}},
      // insertion
      {"insertion check fails a guard", [](Driver& d) { d.authorized(); },
       awaited([](auto id) {
         auto f = good_insertion();
         f.target_in_place = false;
         return ev::InsertionCheck{f, id};
       }),
       {}, P::Settled, {K::Settle}},
      {"insertion check without dispatch authority",
       [](Driver& d) {
         d.durable().must(ev::DispatchCheck{good_dispatch(), d.awaited(), false});
         d.must(ev::InsertionAuthorization{d.awaited(), 1});
       },
       awaited([](auto id) { return ev::InsertionCheck{good_insertion(), id}; }), "unexpected_event"},
      {"outcome without dispatch authority",
       [](Driver& d) {
         d.durable().must(ev::DispatchCheck{good_dispatch(), d.awaited(), false});
         d.must(ev::InsertionAuthorization{d.awaited(), 1});
       },
       awaited([](auto id) { return ev::InsertionOutcome{id, 0}; }), {}, P::Settled, {}},
      {"authorised, outcome failed before the check", [](Driver& d) { d.authorized(); },
       awaited([](auto id) { return ev::InsertionOutcome{id, 1}; }), {}, P::Settled, {K::Settle}},
      {"authorised, outcome inserted before the check", [](Driver& d) { d.authorized(); },
       awaited([](auto id) { return ev::InsertionOutcome{id, 0}; }), "unexpected_event"},
      {"ambiguous insertion", [](Driver& d) { d.inserting(); },
       awaited([](auto id) { return ev::InsertionOutcome{id, 2}; }), {}, P::Settled, {K::Settle}},
      {"still valid while authorised only", [](Driver& d) { d.authorized(); },
       fixed(ev::DispatchStillValid{good_insertion()}), "dispatch_not_authorized"},
      {"still valid, guard fails", [](Driver& d) { d.inserting(); },
       fixed(ev::DispatchStillValid{InsertionFacts{}}), "newer_capture"},
      // terminal takes
      {"settled take hears no outcome",
       [](Driver& d) { d.inserting().must(ev::InsertionOutcome{d.awaited(), 0}); },
       awaited([](auto id) { return ev::InsertionOutcome{id, 0}; }), "terminal_take"},
      {"held take cannot be abandoned", [](Driver& d) { d.held_pending(); }, fixed(ev::Abandon{}),
       "terminal_take"},
      {"held take is checked before the effect id", [](Driver& d) { d.held_pending(); },
       fixed(ev::RecognitionOutcome{.effect_id = 999}), "terminal_take"},
      {"abandon while inserting", [](Driver& d) { d.inserting(); }, fixed(ev::Abandon{}), {}, P::Abandoned,
       {K::Discard}},
      // cancellation
      {"cancel a settled take",
       [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), true}); }, fixed(ev::Cancel{}), {},
       P::Cancelling, {K::Discard, K::PersistCancellation}},
      {"cancellation persisted", [](Driver& d) { d.sealed().must(ev::Cancel{}); },
       awaited([](auto id) { return ev::CancellationPersisted{id, true}; }), {}, P::Deleted, {K::Deleted}},
      {"cancellation not persisted", [](Driver& d) { d.sealed().must(ev::Cancel{}); },
       awaited([](auto id) { return ev::CancellationPersisted{id, false}; }), {}, P::Cancelling, {K::Settle}},
      {"cancellation quoting the discard", [](Driver& d) { d.sealed().must(ev::Cancel{}); },
       awaited([](auto id) { return ev::CancellationPersisted{id - 1, true}; }), "stale_effect"},
      {"abandon while cancelling", [](Driver& d) { d.sealed().must(ev::Cancel{}); }, fixed(ev::Abandon{}), {},
       P::Abandoned, {K::Discard}},
  };
  run_rows(rows);
}

TEST(TakeTransitions, SettleReasons) {
  struct Case {
    const char* name;
    std::function<void(Driver&)> run;
    const char* reason;
  };
  const Case cases[] = {
      {"review", [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), true, true, false, true}); },
       "review_required"},
      {"privacy", [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), false, true, true, true}); },
       "privacy_locked"},
      {"routing", [](Driver& d) { d.durable().must(ev::DispatchDecision{d.awaited(), false, true, false, false}); },
       "online_routing_changed"},
      {"screen locked",
       [](Driver& d) {
         auto f = good_dispatch();
         f.screen_locked = true;
         d.durable().must(ev::DispatchCheck{f, d.awaited(), true});
       },
       "screen_locked"},
      {"deadline passed before dispatch",
       [](Driver& d) {
         d.durable().must(ev::ForegroundDeadline{1});  // late delivery never allowed: the door closes
         d.must(ev::DispatchCheck{good_dispatch(), d.awaited(), true});
       },
       "foreground_deadline"},
      {"authorisation after the deadline",
       [](Driver& d) {
         d.awaiting().must(ev::ForegroundDeadline{0});
         d.must(ev::InsertionAuthorization{d.awaited(), 1});
       },
       "insertion_not_authorized"},
      {"moved target",
       [](Driver& d) {
         auto f = good_insertion();
         f.target_in_place = false;
         d.authorized().must(ev::InsertionCheck{f, d.awaited()});
       },
       "target_moved"},
      {"insertion after the deadline",
       [](Driver& d) {
         d.authorized().must(ev::ForegroundDeadline{0});
         d.must(ev::InsertionCheck{good_insertion(), d.awaited()});
       },
       "foreground_deadline"},
      {"failed insertion", [](Driver& d) { d.inserting().must(ev::InsertionOutcome{d.awaited(), 1}); },
       "insertion_failed"},
      {"unknown outcome", [](Driver& d) { d.inserting().must(ev::InsertionOutcome{d.awaited(), 9}); },
       "insertion_failed"},
      {"ambiguous", [](Driver& d) { d.inserting().must(ev::InsertionOutcome{d.awaited(), 2}); },
       "insertion_ambiguous"},
      {"held", [](Driver& d) { d.held_failed(); }, "held_recovery"},
      {"history only", [](Driver& d) { d.sealed().outcome(3).persisted(); }, "history_only"},
      {"result not stored", [](Driver& d) {
         d.sealed().outcome(0).must(ev::ResultPersisted{d.take().seal, d.awaited(), false});
       },
       "persistence_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    c.run(d);
    ASSERT_TRUE(d.rt.take);
    EXPECT_EQ(d.take().phase, std::string_view(c.reason) == "held_recovery" ? P::Held : P::Settled);
    ASSERT_FALSE(d.last.effects.empty());
    EXPECT_EQ(d.last.effects.back().kind, K::Settle);
    EXPECT_EQ(d.last.effects.back().reason, c.reason);
  }
}

TEST(TakeTransitions, FailedAttemptsEscalateRouteByRoute) {
  Driver d;
  d.begin().must(ev::CaptureStopped{});
  d.must(ev::AudioSealed{});

  TakeStepResult r = d.must(ev::RecognitionOutcome{.effect_id = d.awaited(), .result_class = 4, .failure_rank = -1});
  ASSERT_EQ(kinds(r), std::vector<K>{K::StartAttempt});
  EXPECT_EQ(r.effects[0].route, 1);
  EXPECT_EQ(d.take().phase, P::Sealed);
  EXPECT_TRUE(d.take().late_delivery) << "the user stopped: the text may arrive late";
  EXPECT_TRUE(r.late_delivery_pending);

  r = d.must(ev::RecognitionOutcome{.effect_id = d.awaited(), .result_class = 4});
  ASSERT_EQ(kinds(r), std::vector<K>{K::StartAttempt});
  EXPECT_EQ(r.effects[0].route, 2);

  r = d.must(ev::RecognitionOutcome{.effect_id = d.awaited(), .result_class = 4});
  EXPECT_EQ(kinds(r), std::vector<K>{K::NoUsableResult});
  EXPECT_EQ(d.take().phase, P::Unresolved);
}

TEST(TakeTransitions, EscalationRules) {
  struct Case {
    const char* name;
    ev::Begin begin;
    std::int8_t rank;
    bool no_escalation;
    std::optional<std::uint8_t> route;  // none: unresolved
  };
  const Case cases[] = {
      {"online retry", {.online_retry_allowed = true}, 3, false, 1},
      {"rank too high, local", {.online_retry_allowed = true, .local_fallback_allowed = true}, 4, false, 2},
      {"rank too high, nothing left", {.online_retry_allowed = true}, 4, false, std::nullopt},
      {"escalation barred, local", {.online_retry_allowed = true, .local_fallback_allowed = true}, -1, true, 2},
      {"first route local fails", {.online_retry_allowed = true, .local_fallback_allowed = true, .route = 2}, -1,
       false, std::nullopt},
      {"online route, no retry allowed", {.route = 1}, -1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.begin(c.begin).must(ev::AudioSealed{});
    const TakeStepResult r = d.must(ev::RecognitionOutcome{d.awaited(), c.no_escalation, 4, c.rank});
    ASSERT_EQ(r.effects.size(), 1u);
    if (c.route) {
      EXPECT_EQ(r.effects[0].kind, K::StartAttempt);
      EXPECT_EQ(r.effects[0].route, *c.route);
      EXPECT_EQ(d.take().phase, P::Sealed);
      EXPECT_FALSE(d.take().late_delivery) << "no stop seen";
    } else {
      EXPECT_EQ(r.effects[0].kind, K::NoUsableResult);
      EXPECT_EQ(d.take().phase, P::Unresolved);
    }
  }
}

TEST(TakeTransitions, RecoveryRequests) {
  auto retry = [](std::uint8_t route, bool online = true, bool local = true, RecoveryOperation o = op()) {
    return fixed(ev::RetryRequested{o, online, local, route});
  };
  auto local = [](bool available = true, RecoveryOperation o = op("local")) {
    return fixed(ev::LocalFallbackRequested{o, available});
  };
  // Held with an earlier operation on record.
  auto held_with_op = [](Driver& d) { d.must(ev::Restore{.recovery_op = op(), .result_class = 2}); };
  const std::vector<Row> rows = {
      {"retry online", [](Driver& d) { d.held_failed(); }, retry(1), {}, P::Recovering,
       {K::PersistRecoveryOperation}},
      {"retry local", [](Driver& d) { d.held_failed(); }, retry(2, false, true), {}, P::Recovering,
       {K::PersistRecoveryOperation}},
      {"retry after class 2", [](Driver& d) { d.sealed().outcome(2).persisted(); }, retry(1), {}, P::Recovering,
       {K::PersistRecoveryOperation}},
      {"retry online once local was chosen",
       [](Driver& d) { d.must(ev::Restore{.local_recovery_selected = true}); }, retry(1), "local_recovery_selected"},
      {"retry after a result", [](Driver& d) { d.sealed().outcome(0); }, retry(1), "result_already_observed"},
      {"retry while sealed", [](Driver& d) { d.sealed(); }, retry(1), "retry_not_available"},
      {"retry of incomplete audio", [](Driver& d) { d.must(ev::Restore{.incomplete_audio = true}); }, retry(1),
       "incomplete_audio"},
      {"retry with an empty op id", [](Driver& d) { d.held_failed(); },
       retry(1, true, true, RecoveryOperation{"", ""}), "invalid_retry_operation"},
      {"retry with another op", held_with_op, retry(1, true, true, op("op-2")), "retry_operation_conflict"},
      {"retry with the same op", held_with_op, retry(1), {}, P::Recovering, {K::PersistRecoveryOperation}},
      {"retry while the service may answer", [](Driver& d) { d.held_pending(); }, retry(1),
       "pending_remote_outcome"},
      {"retry on route 0", [](Driver& d) { d.held_failed(); }, retry(0), "retry_route_unavailable"},
      {"retry online while offline", [](Driver& d) { d.held_failed(); }, retry(1, false, true),
       "retry_route_unavailable"},
      {"retry local without a local engine", [](Driver& d) { d.held_failed(); }, retry(2, true, false),
       "retry_route_unavailable"},
      {"local fallback while the service may answer", [](Driver& d) { d.held_pending(); }, local(), {},
       P::Recovering, {K::PersistRecoveryOperation}},
      {"local fallback after a result", [](Driver& d) { d.sealed().outcome(2).persisted(); }, local(),
       "result_already_observed"},
      {"local fallback of incomplete audio",
       [](Driver& d) { d.must(ev::Restore{.incomplete_audio = true, .remote_pending = true}); }, local(),
       "incomplete_audio"},
      {"local fallback with nothing pending", [](Driver& d) { d.held_failed(); }, local(),
       "local_fallback_not_available"},
      {"local fallback while sealed", [](Driver& d) { d.sealed(); }, local(), "local_fallback_not_available"},
      {"local fallback while local is pending",
       [](Driver& d) { d.must(ev::Restore{.remote_pending = true, .local_recovery_selected = true}); }, local(),
       "pending_local_outcome"},
      {"local fallback after local was chosen",
       [](Driver& d) { d.must(ev::Restore{.local_recovery_selected = true}); }, local(), {}, P::Recovering,
       {K::PersistRecoveryOperation}},
      {"local fallback without a local engine", [](Driver& d) { d.held_pending(); }, local(false),
       "retry_route_unavailable"},
      {"local fallback with a bad op", [](Driver& d) { d.held_pending(); },
       local(true, RecoveryOperation{std::string(129, 'o'), ""}), "invalid_retry_operation"},
      {"op persisted", [](Driver& d) { d.held_failed(); d.must(ev::RetryRequested{op(), true, true, 1}); },
       [](Driver& d) -> TakeEventBody { return ev::RecoveryOperationPersisted{op(), d.awaited(), true}; }, {},
       P::Sealed, {K::StartAttempt}},
      {"op not persisted", [](Driver& d) { d.held_failed(); d.must(ev::RetryRequested{op(), true, true, 1}); },
       [](Driver& d) -> TakeEventBody { return ev::RecoveryOperationPersisted{op(), d.awaited(), false}; }, {},
       P::Held, {K::Settle}},
      {"other op persisted", [](Driver& d) { d.held_failed(); d.must(ev::RetryRequested{op(), true, true, 1}); },
       [](Driver& d) -> TakeEventBody { return ev::RecoveryOperationPersisted{op("x"), d.awaited(), true}; },
       "retry_operation_conflict"},
  };
  run_rows(rows);
}

TEST(TakeTransitions, LocalFallbackKeepsTheOnlineOperationAndRunsLocally) {
  Driver d;
  d.begin().must(ev::CaptureReleased{});
  d.must(ev::AudioSealed{seal_for(d.k.uid)});
  d.outcome(5);
  EXPECT_TRUE(d.take().remote_outcome_pending);
  TakeStepResult r = d.must(ev::ResultPersisted{d.take().seal, d.awaited(), true});
  EXPECT_EQ(kinds(r), (std::vector<K>{K::SealedRecord, K::Settle}));
  EXPECT_EQ(r.effects[1].reason, "held_recovery");
  ASSERT_EQ(d.take().phase, P::Held);

  d.rt.take->recovery_op = op("online");  // as a restore of a held online retry would leave it
  r = d.must(ev::LocalFallbackRequested{op("local"), true});
  ASSERT_EQ(r.effects.size(), 1u);
  EXPECT_EQ(r.effects[0].operation, op("local"));
  EXPECT_EQ(d.take().previous_op, op("online"));
  EXPECT_EQ(d.take().recovery_op, op("local"));
  EXPECT_EQ(d.take().route, 2);
  EXPECT_FALSE(d.take().online_retry_allowed);
  EXPECT_TRUE(d.take().late_delivery);
  EXPECT_TRUE(r.late_delivery_pending);

  r = d.must(ev::RecoveryOperationPersisted{op("local"), d.awaited(), true});
  ASSERT_EQ(r.effects.size(), 1u);
  EXPECT_EQ(r.effects[0].route, 2);
  d.outcome(0).persisted();
  EXPECT_EQ(d.take().phase, P::Durable);

  // A late text has lost its capture target: dispatch by decision refuses, the check relaxes.
  Driver late = d;
  late.must(ev::DispatchDecision{late.awaited(), false, true, false, true});
  EXPECT_EQ(late.last.effects.back().reason, "no_capture_target");
  auto facts = good_dispatch();
  facts.age_ms = 100000;  // stale for a live take, in time for a late one
  facts.application_unchanged = false;
  r = d.must(ev::DispatchCheck{facts, d.awaited(), false});
  EXPECT_EQ(kinds(r), std::vector<K>{K::RequestAuthorization});
  EXPECT_TRUE(d.take().dispatch_authorized) << "late delivery authorises the dispatch";
}

TEST(TakeTransitions, ForegroundObservation) {
  auto observation = [](std::uint64_t now, std::optional<std::uint64_t> ready = std::nullopt) {
    ForegroundObservation o;
    o.anchor_at = 1'000'000'000;
    o.now = now;
    o.ready_at = ready;
    o.level = "off";
    return ev::ForegroundObserved{o};
  };
  constexpr std::uint64_t kDeadline = 1'000'000'000 + 2000ULL * 1'000'000;

  Driver d;
  d.durable();
  TakeStepResult r = d.must(observation(1'500'000'000));
  ASSERT_TRUE(r.foreground);
  EXPECT_EQ(r.foreground->decision_class, 0);
  EXPECT_EQ(d.take().foreground_anchor, (std::pair<std::uint64_t, std::uint64_t>{1'000'000'000, 2000}));

  auto moved = observation(1'600'000'000);
  moved.observation.extra_ms = 1;  // another budget is another anchor
  EXPECT_EQ(d.send(moved).error, "foreground_anchor_changed");

  // Past the deadline with no late delivery: insertion closes.
  r = d.must(observation(kDeadline + 1));
  EXPECT_EQ(r.foreground->decision_class, 3);
  EXPECT_EQ(r.foreground->reason, "foreground_deadline");
  EXPECT_TRUE(d.take().insertion_closed);
  // Once closed, the class stays and the door stays shut.
  r = d.must(observation(kDeadline + 2, 1'100'000'000));
  EXPECT_EQ(r.foreground->decision_class, 3);

  // With the key released, the deadline turns into late delivery instead.
  Driver late;
  late.begin().must(ev::CaptureReleased{});
  late.must(ev::AudioSealed{});
  r = late.must(observation(kDeadline + 1));
  EXPECT_FALSE(late.take().insertion_closed);
  EXPECT_TRUE(late.take().late_delivery);
  EXPECT_TRUE(r.late_delivery_pending);

  // Settled takes still hear observations; cancelled ones do not.
  Driver settled;
  settled.inserting().must(ev::InsertionOutcome{settled.awaited(), 0});
  EXPECT_TRUE(settled.send(observation(1'500'000'000)).accepted);
  Driver cancelled;
  cancelled.begin().must(ev::Cancel{});
  EXPECT_EQ(cancelled.send(observation(1'500'000'000)).error, "terminal_take");
}

TEST(TakeTransitions, ForegroundDeadline) {
  Driver closed;
  closed.sealed().must(ev::ForegroundDeadline{1});
  EXPECT_TRUE(closed.take().insertion_closed);
  EXPECT_EQ(closed.take().foreground_class, 4);

  Driver late;
  late.begin().must(ev::CaptureReleased{});
  TakeStepResult r = late.must(ev::ForegroundDeadline{1});
  EXPECT_TRUE(late.take().late_delivery);
  EXPECT_EQ(late.take().foreground_class, 3);
  EXPECT_TRUE(r.late_delivery_pending);
  late.must(ev::ForegroundDeadline{2});
  EXPECT_TRUE(late.take().insertion_closed);
  EXPECT_FALSE(late.send(ev::ForegroundDeadline{1}).late_delivery_pending);
}

TEST(TakeTransitions, SupersededAttemptIsToldToStop) {
  Driver d;
  d.sealed();
  auto current = std::make_shared<std::atomic<bool>>(true);
  d.rt.take->attempt = TakeAttempt{d.awaited(), current};

  // A refused event and a seal record leave the running attempt current.
  EXPECT_FALSE(d.send(ev::RecognitionOutcome{.effect_id = d.awaited() + 5}).accepted);
  d.must(ev::SealPersisted{seal_for(d.k.uid), d.awaited(), true});
  EXPECT_TRUE(current->load());

  // Escalation starts another attempt: the old one is no longer current.
  d.must(ev::RecognitionOutcome{.effect_id = d.awaited(), .result_class = 4});
  EXPECT_FALSE(current->load());
  EXPECT_TRUE(d.take().attempt) << "the owner removes the record itself";
}

TEST(TakeTransitions, DispatchStillValidChangesNothing) {
  for (bool pass : {true, false}) {
    Driver d;
    d.inserting();
    const TakeRuntime before = d.rt;
    auto facts = good_insertion();
    facts.privacy_locked = !pass;
    const TakeStepResult r = d.send(ev::DispatchStillValid{facts});
    EXPECT_EQ(r.accepted, pass);
    if (!pass) {
      EXPECT_EQ(r.error, "privacy_locked");
    }
    EXPECT_TRUE(d.rt == before);
  }
  Driver closed;
  closed.inserting().must(ev::ForegroundDeadline{0});
  EXPECT_EQ(closed.send(ev::DispatchStillValid{good_insertion()}).error, "foreground_deadline");
}

}  // namespace
}  // namespace zuvo::core::take_runtime
