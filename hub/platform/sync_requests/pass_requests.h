#pragma once
// The typed requests of the sync pass (`SyncRequest`) and of the enrollment client
// (`EnrollmentRequest` with its `InstallationBinding`), read back from the JSON value their step
// built, by the rules of the asset requests; and the enrollment service's answer to "reserve"
// (`AuthorityReservation`, object only, further keys kept). Pure; any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"
#include "base/codec/json_value.h"
#include "core/sync/counter.h"
#include "core/sync/enrollment_enums.h"
#include "core/sync/grant/grant.h"
#include "core/sync/records/binding.h"

namespace zuvo::hub::platform {

namespace codec = base::codec;

struct SyncRequest {
  std::string path;
  core::sync::Binding binding;
  std::string actor;
  core::sync::Counter session_generation;
  core::sync::Grant grant;
  std::vector<std::string> collections;
  std::uint64_t max_duration_ms = 0;

  static constexpr std::string_view record_name = "SyncRequest";
  static constexpr auto fields = std::tuple{
      codec::field<&SyncRequest::path>("path"),
      codec::field<&SyncRequest::binding>("binding"),
      codec::field<&SyncRequest::actor>("actor"),
      codec::field<&SyncRequest::session_generation>("session_generation"),
      codec::field<&SyncRequest::grant>("grant"),
      codec::field<&SyncRequest::collections>("collections"),
      codec::field<&SyncRequest::max_duration_ms>("max_duration_ms")};
};

// The account binding without its data epoch, as this installation holds it.
struct InstallationBinding {
  std::string environment;
  std::string account;
  std::string domain;

  static constexpr std::string_view record_name = "InstallationBinding";
  static constexpr auto fields = std::tuple{codec::field<&InstallationBinding::environment>("environment"),
                                            codec::field<&InstallationBinding::account>("account"),
                                            codec::field<&InstallationBinding::domain>("domain")};
  friend bool operator==(const InstallationBinding&, const InstallationBinding&) = default;
};

struct EnrollmentRequest {
  std::string path;
  InstallationBinding binding;
  std::string actor;
  core::sync::Counter session_generation;
  std::string operation_id;
  std::string audience;
  std::uint64_t max_duration_ms = 0;

  static constexpr std::string_view record_name = "EnrollmentRequest";
  static constexpr auto fields = std::tuple{
      codec::field<&EnrollmentRequest::path>("path"),
      codec::field<&EnrollmentRequest::binding>("binding"),
      codec::field<&EnrollmentRequest::actor>("actor"),
      codec::field<&EnrollmentRequest::session_generation>("session_generation"),
      codec::field<&EnrollmentRequest::operation_id>("operation_id"),
      codec::field<&EnrollmentRequest::audience>("audience"),
      codec::field<&EnrollmentRequest::max_duration_ms>("max_duration_ms")};
};

struct AuthorityReservation {
  std::string intent_id;
  std::string attempt_id;
  std::string grant_id;
  std::string actor_id;
  std::string device_id;
  std::string proof_public_key;
  std::string recipient_public_key;
  core::sync::EnrollmentKind kind = core::sync::EnrollmentKind::bootstrap;
  core::sync::Counter key_epoch;
  core::sync::Counter data_epoch;
  core::sync::Counter bundle_revision;
  core::sync::Counter recovery_generation;
  core::sync::Counter grant_epoch;
  core::sync::Counter policy_revision;
  std::string authority_revision_digest;
  std::uint64_t expires_at = 0;  // Unix seconds
  std::map<std::string, nlohmann::json> further;  // every other key, value untouched

  static constexpr std::string_view record_name = "AuthorityReservation";
  static constexpr auto unknown_keys = codec::UnknownKeys::kept;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      codec::field<&AuthorityReservation::intent_id>("intent_id"),
      codec::field<&AuthorityReservation::attempt_id>("attempt_id"),
      codec::field<&AuthorityReservation::grant_id>("grant_id"),
      codec::field<&AuthorityReservation::actor_id>("actor_id"),
      codec::field<&AuthorityReservation::device_id>("device_id"),
      codec::field<&AuthorityReservation::proof_public_key>("proof_public_key"),
      codec::field<&AuthorityReservation::recipient_public_key>("recipient_public_key"),
      codec::field<&AuthorityReservation::kind>("kind"),
      codec::field<&AuthorityReservation::key_epoch>("key_epoch"),
      codec::field<&AuthorityReservation::data_epoch>("data_epoch"),
      codec::field<&AuthorityReservation::bundle_revision>("bundle_revision"),
      codec::field<&AuthorityReservation::recovery_generation>("recovery_generation"),
      codec::field<&AuthorityReservation::grant_epoch>("grant_epoch"),
      codec::field<&AuthorityReservation::policy_revision>("policy_revision"),
      codec::field<&AuthorityReservation::authority_revision_digest>("authority_revision_digest"),
      codec::field<&AuthorityReservation::expires_at>("expires_at"),
      codec::kept_members<&AuthorityReservation::further>()};
};

// Each gives the record or the reader's error; nothing partial is kept.
codec::CodecResult<SyncRequest> read_sync_request(nlohmann::json value);
codec::CodecResult<EnrollmentRequest> read_enrollment_request(nlohmann::json value);
codec::CodecResult<InstallationBinding> read_installation_binding(nlohmann::json value);
codec::CodecResult<AuthorityReservation> read_authority_reservation(nlohmann::json value);

// `max_duration_ms` of an enrollment call from its time budget: whole milliseconds, 30000 when
// the budget overflows 64 bits, then held between 1 and 30000.
std::uint64_t enrollment_max_duration_ms(std::uint64_t seconds, std::uint32_t nanoseconds);

}  // namespace zuvo::hub::platform
