#pragma once
// Test support for the take state machine: a driver that sends events for one take and walks
// it along the main road, and the table row that the state tests share.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/take_runtime/take_admission.h"

namespace zuvo::core::take_runtime::test_support {

namespace ev = take_event;
using P = TakePhase;
using K = TakeEffectKind;

inline const std::string kEpoch = "epoch-1";

inline TakeKey key(std::string uid = "take-1", std::uint64_t capture = 1, std::uint64_t connection = 7) {
  return TakeKey{std::move(uid), kEpoch, capture, connection};
}

inline SealedSource seal_for(const std::string& uid) {
  return SealedSource{"spool/take.wav", uid, std::string(32, 'a') + std::string(32, 'F'), 4096};
}

inline RecoveryOperation op(std::string id = "op-1") { return RecoveryOperation{std::move(id), "ref"}; }

inline std::vector<K> kinds(const TakeStepResult& r) {
  std::vector<K> out;
  for (const auto& e : r.effects) out.push_back(e.kind);
  return out;
}

// Every fact good for a direct insertion / a dispatch.
inline InsertionFacts good_insertion() {
  InsertionFacts f;
  f.newest_capture = f.online_routing_unchanged = f.target_available = f.target_in_place = true;
  f.user_input_ok = true;
  f.field_editable = kTriYes;
  f.field_read_only = kTriNo;
  return f;
}
inline DispatchFacts good_dispatch() {
  DispatchFacts f;
  f.capture_target = 11;
  f.newest_capture = f.online_routing_unchanged = f.application_identified = f.application_unchanged = true;
  f.target_available = f.target_in_place = true;
  return f;
}

struct Driver {
  TakeRuntime rt{.account_epoch = kEpoch};
  TakeKey k = key();
  TakeStepResult last;  // the answer to the latest event

  TakeStepResult send(TakeEventBody body) {
    last = apply_take_event(rt, TakeEvent{k, std::move(body)});
    return last;
  }
  // Sends and insists on acceptance (a road step of a fixture, not the case under test).
  TakeStepResult must(TakeEventBody body) {
    TakeStepResult r = send(std::move(body));
    EXPECT_TRUE(r.accepted) << r.error.value_or("");
    return r;
  }
  const TakeState& take() const { return *rt.take; }
  std::uint64_t awaited() const { return rt.take->last_effect_id; }

  Driver& begin(ev::Begin b = {.online_retry_allowed = true, .local_fallback_allowed = true}) {
    must(b);
    return *this;
  }
  Driver& sealed() {
    begin();
    must(ev::AudioSealed{seal_for(k.uid)});
    return *this;
  }
  Driver& outcome(std::uint8_t result_class, std::int8_t rank = -1) {
    must(ev::RecognitionOutcome{.effect_id = awaited(), .result_class = result_class, .failure_rank = rank});
    return *this;
  }
  Driver& persisted() {
    must(ev::ResultPersisted{take().seal, awaited(), true});
    return *this;
  }
  Driver& durable() { return sealed().outcome(0).persisted(); }
  Driver& awaiting() {
    durable();
    must(ev::DispatchDecision{awaited(), false, true, false, true});
    return *this;
  }
  Driver& authorized() {
    awaiting();
    must(ev::InsertionAuthorization{awaited(), 1});
    return *this;
  }
  Driver& inserting() {
    authorized();
    must(ev::InsertionCheck{good_insertion(), awaited()});
    return *this;
  }
  // Class 5 at the service, result stored: held with the remote outcome pending.
  Driver& held_pending() {
    sealed().outcome(5).persisted();
    return *this;
  }
  // Every route failed, stored: held with nothing pending.
  Driver& held_failed() {
    sealed().outcome(4).outcome(4).outcome(4).persisted();
    return *this;
  }
};

// One (state, event) → (code | phase, effects) row.
struct Row {
  const char* name;
  std::function<void(Driver&)> setup;
  std::function<TakeEventBody(Driver&)> event;
  std::optional<std::string> error;  // refused with this code, runtime unchanged
  P phase = P::Capturing;            // otherwise: the phase after
  std::vector<K> effects = {};
};

inline void run_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Driver d;
    row.setup(d);
    const TakeRuntime before = d.rt;
    TakeEventBody body = row.event(d);
    const TakeStepResult r = d.send(std::move(body));
    EXPECT_EQ(r.format, 1u);
    if (row.error) {
      EXPECT_FALSE(r.accepted);
      EXPECT_EQ(r.error, row.error);
      EXPECT_TRUE(r.effects.empty());
      EXPECT_FALSE(r.foreground);
      EXPECT_TRUE(d.rt == before) << "a refusal changed the runtime";
      continue;
    }
    ASSERT_TRUE(r.accepted) << r.error.value_or("");
    EXPECT_FALSE(r.error);
    ASSERT_TRUE(d.rt.take);
    EXPECT_EQ(d.take().phase, row.phase);
    EXPECT_EQ(kinds(r), row.effects);
    // Fresh ids, one after the other, the take awaiting the last one.
    for (std::size_t i = 0; i < r.effects.size(); ++i) {
      EXPECT_EQ(r.effects[i].effect_id, before.effect_counter + i + 1);
      EXPECT_EQ(r.effects[i].identity, d.take().identity);
    }
    if (!r.effects.empty() && r.effects.back().kind != K::SealedRecord) {
      EXPECT_EQ(d.awaited(), r.effects.back().effect_id);
    }
  }
}

}  // namespace zuvo::core::take_runtime::test_support
