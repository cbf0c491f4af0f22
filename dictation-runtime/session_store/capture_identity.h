#pragma once
// The capture identity of a dictation capture: which take, where the audio came from, which
// account it was made for, and which store reservation allocated its capture generation.
// Written two ways: compact text with members in declaration order (the take runtime), and a
// JSON value whose objects keep members sorted by name (the `capture` member of the take record
// the socket side admits). Counters are JSON numbers. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "base/codec/internally_tagged.h"
#include "base/uuid.h"
#include "dictation-runtime/session_store/uuid_field.h"

namespace zuvo::dictation_runtime {

enum class IdentityKind : std::uint8_t { canonical_capture_v1, legacy_restore_v1 };

enum class SourceKind : std::uint8_t {
  local_microphone,
  device_recording,
  phone_relay,
  meeting_capture,
  history_recording,
  unknown,
};

struct TakeKey {
  std::string uid;
  std::string account_epoch;
  std::uint64_t capture_generation = 0;
  std::uint64_t connection_generation = 0;
  static constexpr std::string_view record_name = "TakeKey";
  static constexpr auto fields =
      std::tuple{base::codec::field<&TakeKey::uid>("uid"), base::codec::field<&TakeKey::account_epoch>("accountEpoch"),
                 base::codec::field<&TakeKey::capture_generation>("captureGeneration"),
                 base::codec::field<&TakeKey::connection_generation>("connectionGeneration")};
  friend bool operator==(const TakeKey&, const TakeKey&) = default;
};

struct SourceOrigin {
  SourceKind kind = SourceKind::unknown;
  std::optional<std::string> device_id;              // always written, null when none
  std::optional<std::string> connection_id;          // always written, null when none
  std::optional<std::uint64_t> recording_generation;  // left out when none
  static constexpr std::string_view record_name = "SourceOrigin";
  static constexpr auto fields = std::tuple{
      base::codec::field<&SourceOrigin::kind>("kind"),
      base::codec::field<&SourceOrigin::device_id>("deviceId", base::codec::nullable),
      base::codec::field<&SourceOrigin::connection_id>("connectionId", base::codec::nullable),
      base::codec::field<&SourceOrigin::recording_generation>("recordingGeneration", base::codec::defaulted)};
  friend bool operator==(const SourceOrigin&, const SourceOrigin&) = default;
};

enum class AccountBindingKind : std::uint8_t { unknown, installation_anonymous, verified, clear_subject, subject_hash };

struct AnonymousBinding {
  base::Uuid installation_uuid;
  static constexpr std::string_view record_name = "AccountBinding::InstallationAnonymous";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&AnonymousBinding::installation_uuid>("installationUuid")};
  friend bool operator==(const AnonymousBinding&, const AnonymousBinding&) = default;
};

struct VerifiedBinding {
  std::string environment;
  std::string backend_subject;
  static constexpr std::string_view record_name = "AccountBinding::Verified";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&VerifiedBinding::environment>("environment"),
                                            base::codec::field<&VerifiedBinding::backend_subject>("backendSubject")};
  friend bool operator==(const VerifiedBinding&, const VerifiedBinding&) = default;
};

struct ClearSubjectBinding {
  std::string subject;
  static constexpr std::string_view record_name = "AccountBinding::ClearSubject";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&ClearSubjectBinding::subject>("subject")};
  friend bool operator==(const ClearSubjectBinding&, const ClearSubjectBinding&) = default;
};

struct SubjectHashBinding {
  std::string sha256;
  static constexpr std::string_view record_name = "AccountBinding::SubjectHash";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&SubjectHashBinding::sha256>("sha256")};
  friend bool operator==(const SubjectHashBinding&, const SubjectHashBinding&) = default;
};

// The account a capture was bound to, tagged by "kind".
struct AccountBinding {
  using Tag = AccountBindingKind;
  std::variant<base::codec::Unit, AnonymousBinding, VerifiedBinding, ClearSubjectBinding, SubjectHashBinding> content;
  static constexpr base::codec::InternalTagSpec internal_tag{"AccountBinding", "kind"};
  friend bool operator==(const AccountBinding&, const AccountBinding&) = default;
};

struct AllocatorReceipt {
  base::Uuid installation_uuid;
  std::uint64_t session_generation = 0;
  std::uint64_t capture_generation = 0;
  std::uint64_t write_sequence = 0;
  static constexpr std::string_view record_name = "AllocatorReceipt";
  static constexpr auto fields =
      std::tuple{base::codec::field<&AllocatorReceipt::installation_uuid>("installationUuid"),
                 base::codec::field<&AllocatorReceipt::session_generation>("sessionGeneration"),
                 base::codec::field<&AllocatorReceipt::capture_generation>("captureGeneration"),
                 base::codec::field<&AllocatorReceipt::write_sequence>("writeSequence")};
  friend bool operator==(const AllocatorReceipt&, const AllocatorReceipt&) = default;
};

struct CaptureIdentityEnvelopeV1 {
  std::uint32_t schema_version = 1;
  IdentityKind identity_kind = IdentityKind::canonical_capture_v1;
  TakeKey take_key;
  SourceOrigin source_origin;
  AccountBinding original_account_binding;
  std::optional<AllocatorReceipt> allocator_receipt;  // written as null when none
  static constexpr std::string_view record_name = "CaptureIdentityEnvelopeV1";
  static constexpr auto fields = std::tuple{
      base::codec::field<&CaptureIdentityEnvelopeV1::schema_version>("schemaVersion"),
      base::codec::field<&CaptureIdentityEnvelopeV1::identity_kind>("identityKind"),
      base::codec::field<&CaptureIdentityEnvelopeV1::take_key>("takeKey"),
      base::codec::field<&CaptureIdentityEnvelopeV1::source_origin>("sourceOrigin"),
      base::codec::field<&CaptureIdentityEnvelopeV1::original_account_binding>("originalAccountBinding"),
      base::codec::field<&CaptureIdentityEnvelopeV1::allocator_receipt>("allocatorReceipt", base::codec::nullable)};
  friend bool operator==(const CaptureIdentityEnvelopeV1&, const CaptureIdentityEnvelopeV1&) = default;
};

// Compact text, members in declaration order.
std::string capture_identity_text(const CaptureIdentityEnvelopeV1& envelope);
// The JSON value: objects keep their members sorted by name.
nlohmann::json capture_identity_value(const CaptureIdentityEnvelopeV1& envelope);

}  // namespace zuvo::dictation_runtime

template <>
struct zuvo::base::codec::EnumTraits<zuvo::dictation_runtime::IdentityKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"canonical_capture_v1", "legacy_restore_v1"};
};

template <>
struct zuvo::base::codec::EnumTraits<zuvo::dictation_runtime::SourceKind> {
  static constexpr std::array<std::string_view, 6> spellings = {
      "local_microphone", "device_recording", "phone_relay", "meeting_capture", "history_recording", "unknown"};
};

template <>
struct zuvo::base::codec::EnumTraits<zuvo::dictation_runtime::AccountBindingKind> {
  static constexpr std::array<std::string_view, 5> spellings = {"unknown", "installation_anonymous", "verified",
                                                                "clear_subject", "subject_hash"};
};
