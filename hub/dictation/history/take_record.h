#pragma once
// What a finished take hands to History: the take record and the take's handle on the dictation
// spool. Values; the handle is consumed by the History entry points.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation::take {
// The take's handle on its spooled audio. A closed handle owes the spool nothing more.
struct HistorySpoolHandle {
  std::optional<std::string> spool_id;
  bool closed = false;
};
}  // namespace zuvo::hub::dictation::take

namespace zuvo::hub::dictation::history {

using TakeSpoolHandle = take::HistorySpoolHandle;

// A row's delivery value: "pending", "attempting", "deliveredVerified", ... with its reason.
struct DeliveryValue {
  std::string state = "pending";
  std::optional<std::string> reason;
  friend bool operator==(const DeliveryValue&, const DeliveryValue&) = default;
};

struct TakeRecord {
  std::string take_id;
  std::string text;
  std::optional<std::string> account_id;  // signed-in account at capture
  std::optional<std::string> app_name;
  std::optional<std::string> exe;
  std::optional<std::string> website;
  std::optional<std::string> raw_transcript;
  std::optional<std::string> translate_target;
  std::optional<DeliveryValue> delivery;
  std::optional<nlohmann::json> transcript_origin;  // an object of facts
  std::int64_t captured_at_ms = 0;
  double duration_seconds = 0;
};

// The spool hand-off that travels with `Take`.
struct SpoolHandOff {
  std::optional<std::string> spool_id;
  std::optional<nlohmann::json> attribution;
};

}  // namespace zuvo::hub::dictation::history
