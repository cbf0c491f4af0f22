#include "core/identity/session/identity_session.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/identity/session/session_binding.h"

namespace zuvo::core::identity {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
const InstallationUuid kUuid = *parse_installation_uuid("00112233-4455-6677-8899-aabbccddeeff");
const AccountScope kAlice = VerifiedScope{"prod", "user_alice"};
const AccountScope kBob = VerifiedScope{"prod", "user_bob"};

StoredRecord record(AccountScope scope, std::uint64_t generation = 3) {
  return StoredRecord{1, kUuid, std::move(scope), generation, 10, 5, {TransitionReason::sign_in, 2}};
}

Load load_record(StoredRecord r, std::optional<AccountScope> scope) {
  return Load{std::move(r), LoadResult::record, std::move(scope), {}};
}

std::vector<std::string> words(const SessionOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& e : outcome.effects) out.push_back(session_effect_log_text(e));
  return out;
}

const Persist& persist_of(const SessionOutcome& outcome) {
  for (const auto& e : outcome.effects) {
    if (const auto* p = std::get_if<Persist>(&e)) return *p;
  }
  ADD_FAILURE() << "no persist effect";
  static const Persist none;
  return none;
}

AllocateCapture local_capture(const IdentitySession& session) {
  return AllocateCapture{FreshLocalRequest{"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "conn", 4},
                         session_binding_text(*session.snapshot().identity)};
}

// A session loaded from a record with the given scope and opened under that same scope.
IdentitySession open_session(AccountScope scope, std::uint64_t generation = 3) {
  IdentitySession session;
  EXPECT_TRUE(session.apply(load_record(record(scope, generation), scope)).accepted);
  EXPECT_EQ(session.snapshot().phase, SessionPhase::available);
  return session;
}

TEST(IdentitySession, LoadOutcomes) {
  struct Case {
    const char* name;
    Load event;
    bool accepted;
    std::string code;
    SessionPhase phase;
    std::vector<std::string> effects;
  };
  StoredRecord future = record(kAlice);
  future.format_version = 2;
  StoredRecord zero_generation = record(kAlice, 0);
  StoredRecord zero_sequence = record(kAlice);
  zero_sequence.write_sequence = 0;
  StoredRecord long_environment = record(VerifiedScope{std::string(33, 'e'), "s"});
  const Case cases[] = {
      {"record, no scope", load_record(record(kAlice), std::nullopt), true, "", SessionPhase::awaiting_scope, {}},
      {"record, same scope", load_record(record(kAlice), kAlice), true, "", SessionPhase::available, {"open_admission"}},
      {"record, other scope", load_record(record(kAlice), kBob), true, "", SessionPhase::transitioning,
       {"close_admission", "persist"}},
      {"empty, no scope", Load{std::nullopt, LoadResult::empty, std::nullopt, kUuid}, true, "",
       SessionPhase::awaiting_scope, {}},
      {"empty, with scope", Load{std::nullopt, LoadResult::empty, AnonymousScope{}, kUuid}, true, "",
       SessionPhase::transitioning, {"close_admission", "persist"}},
      {"corrupt", Load{std::nullopt, LoadResult::corrupt, std::nullopt, kUuid}, true, "", SessionPhase::unavailable,
       {"unavailable:corrupt_store"}},
      {"future format", Load{std::nullopt, LoadResult::future_format, std::nullopt, kUuid}, true, "",
       SessionPhase::unavailable, {"unavailable:future_format"}},
      {"unreadable", Load{std::nullopt, LoadResult::unreadable, std::nullopt, kUuid}, true, "",
       SessionPhase::unavailable, {"unavailable:unreadable_store"}},
      {"record version 2", load_record(future, kAlice), true, "", SessionPhase::unavailable,
       {"unavailable:future_format"}},
      {"record generation 0", load_record(zero_generation, kAlice), true, "", SessionPhase::unavailable,
       {"unavailable:corrupt_store"}},
      {"record write sequence 0", load_record(zero_sequence, kAlice), true, "", SessionPhase::unavailable,
       {"unavailable:corrupt_store"}},
      {"record scope out of bounds", load_record(long_environment, std::nullopt), true, "",
       SessionPhase::unavailable, {"unavailable:corrupt_store"}},
      {"record result without record", Load{std::nullopt, LoadResult::record, std::nullopt, kUuid}, false,
       "invalid_load", SessionPhase::not_loaded, {}},
      {"empty result with record", Load{record(kAlice), LoadResult::empty, std::nullopt, kUuid}, false,
       "invalid_load", SessionPhase::not_loaded, {}},
      {"invalid credential scope", load_record(record(kAlice), VerifiedScope{"", "x"}), false, "invalid_scope",
       SessionPhase::not_loaded, {}},
  };
  for (const auto& c : cases) {
    IdentitySession session;
    const auto outcome = session.apply(c.event);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.name;
    EXPECT_EQ(outcome.refusal, c.code) << c.name;
    EXPECT_EQ(outcome.snapshot.phase, c.phase) << c.name;
    EXPECT_EQ(words(outcome), c.effects) << c.name;
  }
}

TEST(IdentitySession, LoadTwiceIsRefused) {
  IdentitySession session = open_session(kAlice);
  EXPECT_EQ(session.apply(load_record(record(kAlice), kAlice)).refusal, "already_loaded");
}

TEST(IdentitySession, EventsRefusedByPhase) {
  struct Case {
    const char* name;
    SessionEvent event;
    std::string not_loaded, awaiting, unavailable;
  };
  const Case cases[] = {
      {"resolve", ResolveScope{kAlice}, "not_awaiting_scope", "", "not_awaiting_scope"},
      {"signed in", SignedIn{kAlice}, "not_loaded", "", "session_unavailable"},
      {"switched", AccountSwitched{kAlice}, "not_loaded", "", "session_unavailable"},
      {"signed out", SignedOut{}, "not_loaded", "", ""},
      {"revoked", Revoked{}, "not_loaded", "", ""},
      {"allocate", AllocateCapture{FreshHistoryRequest{"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"}, "tse1:x"},
       "not_loaded", "credential_scope_unverified", "session_unavailable"},
      {"ack", PersistenceAck{1, true}, "stale_persistence_ack", "stale_persistence_ack", "stale_persistence_ack"},
  };
  for (const auto& c : cases) {
    IdentitySession fresh;
    EXPECT_EQ(fresh.apply(c.event).refusal, c.not_loaded) << c.name;

    IdentitySession awaiting;
    awaiting.apply(load_record(record(kBob), std::nullopt));
    EXPECT_EQ(awaiting.apply(c.event).refusal, c.awaiting) << c.name;

    IdentitySession broken;
    broken.apply(Load{std::nullopt, LoadResult::corrupt, std::nullopt, kUuid});
    const auto outcome = broken.apply(c.event);
    EXPECT_EQ(outcome.refusal, c.unavailable) << c.name;
    EXPECT_TRUE(outcome.effects.empty()) << c.name;
    EXPECT_EQ(outcome.snapshot.phase, SessionPhase::unavailable) << c.name;
  }
}

TEST(IdentitySession, SignInPersistsTheNextGenerationThenOpensOnAck) {
  IdentitySession session = open_session(AnonymousScope{}, 3);
  const auto begun = session.apply(SignedIn{kAlice});
  ASSERT_TRUE(begun.accepted);
  EXPECT_EQ(words(begun), (std::vector<std::string>{"close_admission", "persist"}));
  const Persist& persist = persist_of(begun);
  EXPECT_EQ(persist.record, (StoredRecord{1, kUuid, kAlice, 4, 10, 6, {TransitionReason::sign_in, 3}}));
  EXPECT_EQ(persist.sequence, 6u);
  EXPECT_EQ(begun.snapshot.phase, SessionPhase::transitioning);
  EXPECT_EQ(begun.snapshot.identity->generation, 3u);  // still the old one until the write is durable

  const auto opened = session.apply(PersistenceAck{6, true});
  ASSERT_EQ(opened.effects.size(), 1u);
  EXPECT_EQ(std::get<OpenAdmission>(opened.effects[0]).identity, (SessionIdentity{kUuid, kAlice, 4}));
  EXPECT_EQ(opened.snapshot.phase, SessionPhase::available);
  EXPECT_EQ(opened.snapshot.pending, PendingKind::none);
}

TEST(IdentitySession, ScopeChecksOnSignIn) {
  IdentitySession session = open_session(kAlice);
  EXPECT_EQ(session.apply(SignedIn{AnonymousScope{}}).refusal, "invalid_scope");
  EXPECT_EQ(session.apply(AccountSwitched{VerifiedScope{"prod", std::string(65, 's')}}).refusal, "invalid_scope");
  EXPECT_EQ(session.apply(SignedIn{VerifiedScope{std::string("a\0b", 3), "s"}}).refusal, "invalid_scope");
}

TEST(IdentitySession, SignOutWithNothingToLeaveHasNoEffects) {
  IdentitySession anonymous = open_session(AnonymousScope{});
  const auto outcome = anonymous.apply(SignedOut{});
  EXPECT_TRUE(outcome.accepted);
  EXPECT_TRUE(outcome.effects.empty());

  // A pending sign-out is not started twice.
  IdentitySession alice = open_session(kAlice);
  EXPECT_EQ(words(alice.apply(Revoked{})), (std::vector<std::string>{"close_admission", "persist"}));
  EXPECT_TRUE(alice.apply(SignedOut{}).effects.empty());

  // A fresh installation still waiting for its scope has nothing to leave either.
  IdentitySession fresh;
  fresh.apply(Load{std::nullopt, LoadResult::empty, std::nullopt, kUuid});
  EXPECT_TRUE(fresh.apply(SignedOut{}).effects.empty());
}

TEST(IdentitySession, ResolveScope) {
  IdentitySession same;
  same.apply(load_record(record(kAlice), std::nullopt));
  EXPECT_EQ(words(same.apply(ResolveScope{kAlice})), (std::vector<std::string>{"open_admission"}));

  IdentitySession other;
  other.apply(load_record(record(kAlice), std::nullopt));
  const auto reconciled = other.apply(ResolveScope{AnonymousScope{}});
  EXPECT_EQ(persist_of(reconciled).record.last_transition, (TransitionNote{TransitionReason::scope_reconciled, 3}));

  IdentitySession fresh;
  fresh.apply(Load{std::nullopt, LoadResult::empty, std::nullopt, kUuid});
  EXPECT_EQ(fresh.apply(ResolveScope{VerifiedScope{"", "s"}}).refusal, "invalid_scope");
  const auto first = fresh.apply(ResolveScope{kAlice});
  const Persist& persist = persist_of(first);
  EXPECT_EQ(persist.record.generation, 1u);
  EXPECT_EQ(persist.record.installation_uuid, kUuid);
  EXPECT_EQ(persist.record.last_transition, (TransitionNote{TransitionReason::fresh_installation, std::nullopt}));
  EXPECT_EQ(persist.record.write_sequence, 1u);
}

TEST(IdentitySession, CaptureReservationIsAcknowledgedOnlyAfterItsWrite) {
  IdentitySession session = open_session(kAlice, 3);
  const AllocateCapture request = local_capture(session);
  const auto asked = session.apply(request);
  ASSERT_TRUE(asked.accepted);
  const Persist& persist = persist_of(asked);
  EXPECT_EQ(persist.record.capture_high_water, 11u);
  EXPECT_EQ(persist.record.write_sequence, 6u);
  EXPECT_EQ(persist.record.generation, 3u);
  EXPECT_EQ(asked.snapshot.capture_high_water, 10u);
  EXPECT_EQ(asked.snapshot.pending, PendingKind::reservation);

  EXPECT_EQ(session.apply(request).refusal, "allocation_busy");
  EXPECT_EQ(session.apply(PersistenceAck{5, true}).refusal, "stale_persistence_ack");

  const auto granted = session.apply(PersistenceAck{6, true});
  ASSERT_EQ(granted.effects.size(), 1u);
  const auto& reservation = std::get<ReservationAcknowledged>(granted.effects[0]).reservation;
  EXPECT_EQ(reservation.capture_generation, 11u);
  EXPECT_EQ(reservation.write_sequence, 6u);
  EXPECT_EQ(reservation.session_generation, 3u);
  EXPECT_EQ(reservation.binding_text, request.binding_text);
  EXPECT_EQ(reservation.source.origin.kind, SourceKind::local_microphone);
  EXPECT_EQ(granted.snapshot.capture_high_water, 11u);
  EXPECT_EQ(granted.snapshot.phase, SessionPhase::available);
}

TEST(IdentitySession, CaptureRefusals) {
  IdentitySession session = open_session(kAlice);
  AllocateCapture wrong_binding = local_capture(session);
  wrong_binding.binding_text = session_binding_text(SessionIdentity{kUuid, kAlice, 2});
  EXPECT_EQ(session.apply(wrong_binding).refusal, "session_mismatch");

  AllocateCapture bad_uid = local_capture(session);
  bad_uid.request = FreshLocalRequest{"AAAAAAAA-bbbb-4ccc-8ddd-eeeeeeeeeeee", std::nullopt, 0};
  EXPECT_EQ(session.apply(bad_uid).refusal, "invalid_fresh_uid");

  StoredRecord full = record(kAlice);
  full.capture_high_water = kMax;
  IdentitySession exhausted;
  exhausted.apply(load_record(full, kAlice));
  EXPECT_EQ(exhausted.apply(local_capture(exhausted)).refusal, "capture_generation_exhausted");

  IdentitySession moving = open_session(kAlice);
  const AllocateCapture request = local_capture(moving);
  moving.apply(SignedOut{});
  EXPECT_EQ(moving.apply(request).refusal, "transitioning");
}

TEST(IdentitySession, SignInSupersedesAPendingReservation) {
  IdentitySession session = open_session(kAlice);
  session.apply(local_capture(session));
  const auto switched = session.apply(AccountSwitched{kBob});
  EXPECT_EQ(words(switched), (std::vector<std::string>{"close_admission", "reservation_refused:superseded", "persist"}));
  // The reservation's write may still land; its high water is kept as stored, never lowered.
  EXPECT_EQ(persist_of(switched).record.capture_high_water, 10u);
  EXPECT_EQ(session.apply(PersistenceAck{6, true}).refusal, "stale_persistence_ack");
  EXPECT_EQ(words(session.apply(PersistenceAck{7, true})), (std::vector<std::string>{"open_admission"}));
}

TEST(IdentitySession, SupersededTransitionDoesNotReuseItsGeneration) {
  IdentitySession session = open_session(AnonymousScope{}, 3);
  EXPECT_EQ(persist_of(session.apply(SignedIn{kAlice})).record.generation, 4u);
  const auto second = session.apply(AccountSwitched{kBob});
  EXPECT_EQ(persist_of(second).record.generation, 5u);
  EXPECT_EQ(persist_of(second).record.last_transition, (TransitionNote{TransitionReason::account_switched, 3}));
  EXPECT_EQ(session.apply(PersistenceAck{6, true}).refusal, "stale_persistence_ack");
  const auto opened = session.apply(PersistenceAck{7, true});
  EXPECT_EQ(std::get<OpenAdmission>(opened.effects[0]).identity, (SessionIdentity{kUuid, kBob, 5}));
}

TEST(IdentitySession, FailedWritesMakeTheSessionUnavailable) {
  IdentitySession reservation = open_session(kAlice);
  reservation.apply(local_capture(reservation));
  const auto failed = reservation.apply(PersistenceAck{6, false});
  EXPECT_EQ(words(failed), (std::vector<std::string>{"close_admission", "unavailable:persistence_failed"}));
  EXPECT_EQ(failed.snapshot.phase, SessionPhase::unavailable);
  EXPECT_FALSE(failed.snapshot.identity);
  EXPECT_EQ(failed.snapshot.last_failure, "persistence_failed");
  EXPECT_EQ(reservation.apply(SignedIn{kBob}).refusal, "session_unavailable");

  IdentitySession transition = open_session(kAlice);
  transition.apply(SignedOut{});
  EXPECT_EQ(words(transition.apply(PersistenceAck{6, false})),
            (std::vector<std::string>{"unavailable:persistence_failed"}));
}

TEST(IdentitySession, GenerationOverflowEndsTheSession) {
  IdentitySession session = open_session(kAlice, kMax);
  session.apply(local_capture(session));
  const auto outcome = session.apply(SignedOut{});
  EXPECT_EQ(words(outcome), (std::vector<std::string>{"close_admission", "reservation_refused:superseded",
                                                      "unavailable:generation_overflow"}));
  EXPECT_EQ(outcome.snapshot.phase, SessionPhase::unavailable);
  EXPECT_EQ(outcome.snapshot.pending, PendingKind::none);
}

TEST(IdentitySession, RefusedEventChangesNothing) {
  IdentitySession session = open_session(kAlice);
  const SessionSnapshot before = session.snapshot();
  const auto outcome = session.apply(SignedIn{AnonymousScope{}});
  EXPECT_FALSE(outcome.accepted);
  EXPECT_TRUE(outcome.effects.empty());
  EXPECT_EQ(outcome.snapshot, before);
  EXPECT_EQ(session.snapshot(), before);
}

}  // namespace
}  // namespace zuvo::core::identity
