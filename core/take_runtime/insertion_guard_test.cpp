#include "core/take_runtime/insertion_guard.h"

#include <functional>

#include <gtest/gtest.h>

namespace zuvo::core::take_runtime {
namespace {

// Every fact good for a direct (not queued) insertion.
InsertionFacts good_insertion() {
  InsertionFacts f;
  f.newest_capture = f.online_routing_unchanged = f.target_available = f.target_in_place = true;
  f.user_input_ok = true;
  f.field_editable = kTriYes;
  f.field_read_only = kTriNo;
  return f;
}

TEST(InsertionGuard, EveryReason) {
  struct Case {
    const char* name;
    std::function<void(InsertionFacts&)> set;
    bool relaxed;
    std::optional<std::string_view> reason;
  };
  const Case cases[] = {
      {"all good", [](auto&) {}, false, std::nullopt},
      {"older capture, also privacy", [](auto& f) { f.newest_capture = false; f.privacy_locked = true; }, false,
       "newer_capture"},
      {"privacy", [](auto& f) { f.privacy_locked = true; f.target_available = false; }, false, "privacy_locked"},
      {"routing", [](auto& f) { f.online_routing_unchanged = false; }, false, "online_routing_changed"},
      {"target gone", [](auto& f) { f.target_available = false; }, false, "target_unavailable"},
      {"target moved", [](auto& f) { f.target_in_place = false; }, false, "target_moved"},
      {"known not editable", [](auto& f) { f.field_editable = kTriNo; }, false, "secure_field"},
      {"known read-only", [](auto& f) { f.field_read_only = kTriYes; }, false, "target_not_writable"},
      {"editable unknown, fallback no", [](auto& f) { f.field_editable = kTriUnknown; }, false, "secure_field"},
      {"editable unknown, fallback yes",
       [](auto& f) { f.field_editable = kTriUnknown; f.editable_fallback = true; }, false, std::nullopt},
      {"read-only unknown, fallback no", [](auto& f) { f.field_read_only = kTriUnknown; }, false,
       "target_not_writable"},
      {"read-only unknown, fallback yes",
       [](auto& f) { f.field_read_only = kTriUnknown; f.writable_fallback = true; }, false, std::nullopt},
      {"no user input", [](auto& f) { f.user_input_ok = false; }, false, "user_input"},
      {"no user input, relaxed", [](auto& f) { f.user_input_ok = false; }, true, std::nullopt},
      {"queued without time", [](auto& f) { f.queued = true; }, false, "queue_time_unavailable"},
      {"queued at 45 s", [](auto& f) { f.queued = true; f.queued_at = 5; f.age_ms = 45000; }, false, std::nullopt},
      {"queued at 45.001 s", [](auto& f) { f.queued = true; f.queued_at = 5; f.age_ms = 45001; }, false, "stale"},
      {"not queued, old, time known", [](auto& f) { f.queued_at = 5; f.age_ms = 45001; }, false, "stale"},
      {"queued, not editable", [](auto& f) { f.queued = true; f.queued_at = 5; f.field_editable = kTriNo; }, false,
       std::nullopt},
      {"queued, not editable, relaxed",
       [](auto& f) { f.queued = true; f.queued_at = 5; f.field_editable = kTriNo; }, true, "secure_field"},
      {"queued, read-only", [](auto& f) { f.queued = true; f.queued_at = 5; f.field_read_only = kTriYes; }, true,
       std::nullopt},
      {"queued skips the later rules",
       [](auto& f) { f.queued = true; f.queued_at = 5; f.user_input_ok = false; f.field_editable = kTriUnknown; },
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto f = good_insertion();
    c.set(f);
    EXPECT_EQ(insertion_guard(f, c.relaxed), c.reason) << c.name;
  }
}

TEST(InsertionGuard, FactsFromHandshakeBytes) {
  // The paste job's dispatch-check bytes: newest capture, 0, account, then the eight fixed bytes.
  const std::array<std::uint8_t, 11> bytes{1, 0, 1, 1, 1, 0, 0, 1, 1, 255, 255};
  auto f = insertion_facts_from_bytes(1, 0, bytes);
  EXPECT_TRUE(f.newest_capture && f.online_routing_unchanged && f.target_available && f.target_in_place);
  EXPECT_TRUE(f.queued && f.user_input_ok);
  EXPECT_FALSE(f.privacy_locked || f.editable_fallback || f.writable_fallback);
  EXPECT_EQ(f.field_editable, kTriUnknown);
  EXPECT_EQ(insertion_guard(f, false), std::nullopt);

  auto older = bytes;
  older[0] = 0;
  EXPECT_EQ(insertion_guard(insertion_facts_from_bytes(1, 0, older), false), "newer_capture");
  auto other_account = bytes;
  other_account[2] = 0;
  EXPECT_EQ(insertion_guard(insertion_facts_from_bytes(1, 0, other_account), false), "online_routing_changed");
  auto no_target = bytes;
  no_target[3] = 0;
  EXPECT_EQ(insertion_guard(insertion_facts_from_bytes(1, 0, no_target), false), "target_unavailable");
}

DispatchFacts good_dispatch() {
  DispatchFacts f;
  f.capture_target = 77;
  f.newest_capture = f.online_routing_unchanged = f.application_identified = f.application_unchanged = true;
  f.target_available = f.target_in_place = true;
  return f;
}

TEST(DispatchGuard, EveryReason) {
  struct Case {
    const char* name;
    std::function<void(DispatchFacts&)> set;
    bool relaxed;
    std::optional<std::string_view> reason;
  };
  const Case cases[] = {
      {"all good", [](auto&) {}, false, std::nullopt},
      {"review before privacy", [](auto& f) { f.review_required = true; f.privacy_locked = true; }, false,
       "review_required"},
      {"older capture", [](auto& f) { f.newest_capture = false; }, true, "newer_capture"},
      {"privacy", [](auto& f) { f.privacy_locked = true; }, false, "privacy_locked"},
      {"routing", [](auto& f) { f.online_routing_unchanged = false; }, false, "online_routing_changed"},
      {"no target captured", [](auto& f) { f.capture_target = 0; f.age_ms = 1000000; }, false, "no_capture_target"},
      {"45 s", [](auto& f) { f.age_ms = 45000; }, false, std::nullopt},
      {"200 s", [](auto& f) { f.age_ms = 200000; }, false, "stale"},
      {"200 s relaxed", [](auto& f) { f.age_ms = 200000; }, true, std::nullopt},
      {"300.001 s relaxed", [](auto& f) { f.age_ms = 300001; }, true, "stale"},
      {"screen locked", [](auto& f) { f.screen_locked = true; f.secure_field = true; }, false, "screen_locked"},
      {"secure field", [](auto& f) { f.secure_field = true; }, true, "secure_field"},
      {"unidentified", [](auto& f) { f.application_identified = false; }, true, "unidentified_application"},
      {"application changed", [](auto& f) { f.application_unchanged = false; }, false, "application_changed"},
      {"application changed, relaxed", [](auto& f) { f.application_unchanged = false; }, true, std::nullopt},
      {"target gone", [](auto& f) { f.target_available = false; }, false, "target_unavailable"},
      {"target moved", [](auto& f) { f.target_in_place = false; }, false, "target_moved"},
  };
  for (const auto& c : cases) {
    auto f = good_dispatch();
    c.set(f);
    EXPECT_EQ(dispatch_guard(f, c.relaxed), c.reason) << c.name;
  }
}

TEST(RecoverableFailureCode, ExactSet) {
  for (std::string_view code :
       {"in_progress", "take_unknown", "network_error", "ready_timeout", "finish_timeout", "connect_timeout",
        "transport_error", "recovery_pending", "take_in_progress", "malformed_success", "result_unavailable",
        "recovery_cancelled", "network_unavailable", "take_outcome_unknown", "durable_take_pending",
        "recovery_bad_response", "realtime_user_deadline", "batch_execution_timeout", "recovery_budget_elapsed",
        "take_result_unavailable"}) {
    EXPECT_TRUE(is_recoverable_failure_code(code)) << code;
  }
  for (std::string_view code : {"", "Network_error", "network", "network_error ", "stale", "take_unknown_",
                                "take_result_unavailable_", "newer_capture", "unauthorized"}) {
    EXPECT_FALSE(is_recoverable_failure_code(code)) << code;
  }
}

}  // namespace
}  // namespace zuvo::core::take_runtime
