#include "core/identity/session/source_identity.h"

#include <array>

#include "core/identity/session/identity_types.h"
#include "core/identity/token_session/token_binding.h"

namespace zuvo::core::identity {
namespace {

constexpr std::array<std::string_view, 6> kKindNames = {
    "local_microphone", "device_recording", "phone_relay", "meeting_capture", "history_recording", "unknown"};

bool optional_id_ok(const std::optional<std::string>& id) { return !id || is_bounded_text(*id, 64); }

}  // namespace

std::string_view source_kind_name(SourceKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<SourceKind> source_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<SourceKind>(i);
  }
  return std::nullopt;
}

base::Status check_source_origin(const SourceOrigin& origin) {
  if (origin.kind == SourceKind::history_recording &&
      (origin.recording_generation || origin.device_id || origin.connection_id)) {
    return base::fail("invalid_history_recording_origin");
  }
  if (!optional_id_ok(origin.device_id)) return base::fail("invalid_device_id");
  if (!optional_id_ok(origin.connection_id)) return base::fail("invalid_connection_id");
  return base::ok();
}

base::Result<SourceIdentity> convert_source_request(const SourceIdentityRequest& request) {
  if (const auto* local = std::get_if<FreshLocalRequest>(&request)) {
    if (!sync_is_uuid_text(local->uid)) return base::fail("invalid_fresh_uid");
    if (!optional_id_ok(local->connection_id)) return base::fail("invalid_connection_id");
    return SourceIdentity{local->uid, SourceOrigin{SourceKind::local_microphone, std::nullopt, local->connection_id, std::nullopt},
                          local->connection_generation};
  }
  if (const auto* history = std::get_if<FreshHistoryRequest>(&request)) {
    if (!sync_is_uuid_text(history->uid)) return base::fail("invalid_fresh_uid");
    return SourceIdentity{history->uid, SourceOrigin{SourceKind::history_recording, {}, {}, {}}, 0};
  }
  const auto& given = std::get<ExplicitSourceRequest>(request);
  const auto refuse = [] { return base::fail("invalid_source_identity"); };
  if (!is_bounded_text(given.uid, 128)) return refuse();
  if (!optional_id_ok(given.device_id) || !optional_id_ok(given.connection_id)) return refuse();
  switch (given.kind) {
    case SourceKind::device_recording:
      if (!given.device_id) return refuse();
      break;
    case SourceKind::phone_relay:
      if (!given.device_id && !given.connection_id) return refuse();
      break;
    case SourceKind::meeting_capture:
      if (given.device_id || given.connection_id) return refuse();
      break;
    default:
      return refuse();
  }
  return SourceIdentity{given.uid,
                        SourceOrigin{given.kind, given.device_id, given.connection_id, given.recording_generation},
                        given.connection_generation};
}

}  // namespace zuvo::core::identity
