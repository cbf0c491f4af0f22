#pragma once
// Where a capture comes from: its source kind and origin, the three forms of a source identity
// request, and their checks. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"

namespace zuvo::core::identity {

// Stored as its number, in this order.
enum class SourceKind : std::uint8_t {
  local_microphone,
  device_recording,
  phone_relay,
  meeting_capture,
  history_recording,
  unknown,
};
std::string_view source_kind_name(SourceKind kind);
std::optional<SourceKind> source_kind_from_name(std::string_view name);

struct SourceOrigin {
  SourceKind kind = SourceKind::unknown;
  std::optional<std::string> device_id;
  std::optional<std::string> connection_id;
  std::optional<std::uint64_t> recording_generation;
  friend bool operator==(const SourceOrigin&, const SourceOrigin&) = default;
};

// A history recording has no recording generation, device id or connection id
// ("invalid_history_recording_origin"); ids are 1 to 64 bytes without zero byte
// ("invalid_device_id", "invalid_connection_id").
base::Status check_source_origin(const SourceOrigin& origin);

struct SourceIdentity {
  std::string uid;
  SourceOrigin origin;
  std::uint64_t connection_generation = 0;
  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

struct ExplicitSourceRequest {
  std::string uid;
  SourceKind kind = SourceKind::unknown;
  std::optional<std::string> device_id;
  std::optional<std::string> connection_id;
  std::optional<std::uint64_t> recording_generation;
  std::uint64_t connection_generation = 0;
};
struct FreshLocalRequest {
  std::string uid;  // a new canonical UUID text
  std::optional<std::string> connection_id;
  std::uint64_t connection_generation = 0;
};
struct FreshHistoryRequest {
  std::string uid;  // a new canonical UUID text
};
using SourceIdentityRequest = std::variant<ExplicitSourceRequest, FreshLocalRequest, FreshHistoryRequest>;

// Fresh forms fail with "invalid_fresh_uid" or "invalid_connection_id"; every failure of the
// explicit form is "invalid_source_identity".
base::Result<SourceIdentity> convert_source_request(const SourceIdentityRequest& request);

}  // namespace zuvo::core::identity
