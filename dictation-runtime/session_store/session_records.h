#pragma once
// The records of the session identity files: the record file "session-identity.v1.json" (one
// `StoredRecord`, pretty JSON), the owner marker "session-identity.owner" (one `OwnerMarker`,
// compact JSON) and the names of set-aside copies. Counters are JSON numbers. Readers are strict:
// unknown, duplicate or missing members, numbers out of range and trailing text are errors, with
// the codec's messages. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/codec/codec.h"
#include "base/codec/internally_tagged.h"
#include "base/uuid.h"
#include "dictation-runtime/session_store/uuid_field.h"

namespace zuvo::dictation_runtime {

inline constexpr std::string_view kRecordFileName = "session-identity.v1.json";
inline constexpr std::string_view kOwnerFileName = "session-identity.owner";
inline constexpr std::string_view kWriterLockFileName = "session-identity.writer.lock";
inline constexpr std::string_view kOwnerLabel = "zuvo-windows";

enum class AccountScopeKind : std::uint8_t { installation_anonymous, verified };

struct VerifiedScope {
  std::string environment;      // 1 to 32 bytes without NUL in a valid record
  std::string backend_subject;  // 1 to 64 bytes without NUL in a valid record
  static constexpr std::string_view record_name = "AccountScope::Verified";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&VerifiedScope::environment>("environment"),
                                            base::codec::field<&VerifiedScope::backend_subject>("backendSubject")};
  friend bool operator==(const VerifiedScope&, const VerifiedScope&) = default;
};

// Whose session this is, tagged by "kind".
struct AccountScope {
  using Tag = AccountScopeKind;
  std::variant<base::codec::Unit, VerifiedScope> content;
  static constexpr base::codec::InternalTagSpec internal_tag{"AccountScope", "kind"};
  friend bool operator==(const AccountScope&, const AccountScope&) = default;

  static AccountScope anonymous() { return {}; }
  static AccountScope verified(std::string environment, std::string backend_subject) {
    return AccountScope{VerifiedScope{std::move(environment), std::move(backend_subject)}};
  }
};

enum class TransitionReason : std::uint8_t {
  sign_in,
  sign_out,
  account_switched,
  revoked,
  scope_reconciled,
  fresh_installation,
};

struct TransitionNote {
  TransitionReason reason = TransitionReason::fresh_installation;
  std::optional<std::uint64_t> from_generation;  // null when there was none
  static constexpr std::string_view record_name = "TransitionNote";
  static constexpr auto fields =
      std::tuple{base::codec::field<&TransitionNote::reason>("reason"),
                 base::codec::field<&TransitionNote::from_generation>("fromGeneration", base::codec::nullable)};
  friend bool operator==(const TransitionNote&, const TransitionNote&) = default;
};

struct StoredRecord {
  std::uint32_t format_version = 1;
  base::Uuid installation_uuid;
  AccountScope account_scope;
  std::uint64_t generation = 0;
  std::uint64_t capture_high_water = 0;
  std::uint64_t write_sequence = 0;
  std::optional<TransitionNote> last_transition;
  static constexpr std::string_view record_name = "StoredRecord";
  static constexpr auto fields = std::tuple{
      base::codec::field<&StoredRecord::format_version>("formatVersion"),
      base::codec::field<&StoredRecord::installation_uuid>("installationUuid"),
      base::codec::field<&StoredRecord::account_scope>("accountScope"),
      base::codec::field<&StoredRecord::generation>("generation"),
      base::codec::field<&StoredRecord::capture_high_water>("captureHighWater"),
      base::codec::field<&StoredRecord::write_sequence>("writeSequence"),
      base::codec::field<&StoredRecord::last_transition>("lastTransition", base::codec::nullable)};
  friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

struct OwnerMarker {
  std::uint32_t pid = 0;
  std::string owner_token;  // a fresh version 4 UUID per open, lowercase hyphenated
  std::string owner_label;  // at most 64 characters
  std::uint64_t opened_at_unix_ms = 0;
  static constexpr std::string_view record_name = "OwnerMarker";
  static constexpr auto fields = std::tuple{base::codec::field<&OwnerMarker::pid>("pid"),
                                            base::codec::field<&OwnerMarker::owner_token>("ownerToken"),
                                            base::codec::field<&OwnerMarker::owner_label>("ownerLabel"),
                                            base::codec::field<&OwnerMarker::opened_at_unix_ms>("openedAtUnixMs")};
  friend bool operator==(const OwnerMarker&, const OwnerMarker&) = default;
};

// Pretty JSON: two-space indent, ": " after names, no trailing newline.
std::string encode_stored_record(const StoredRecord& record);
base::codec::CodecResult<StoredRecord> decode_stored_record(std::string_view bytes);

// Compact JSON.
std::string encode_owner_marker(const OwnerMarker& marker);
base::codec::CodecResult<OwnerMarker> decode_owner_marker(std::string_view bytes);

// A marker for this opening: a fresh version 4 token, the label cut to its first 64 characters
// (Unicode scalar values) and the open time, 0 when the clock reads before 1970.
OwnerMarker make_owner_marker(std::uint32_t pid, std::string_view label, std::int64_t now_unix_ms);

// True when the bytes parse as JSON whose top-level "formatVersion" is an integer above 1: the
// file belongs to a newer format and is left alone. Anything else goes on to the strict decode.
bool is_newer_format(std::string_view bytes);

// The record check: none when valid, else "future_format", "invalid_environment",
// "invalid_backend_subject" or "corrupt_record".
std::optional<std::string> check_record(const StoredRecord& record);

// "session-identity.v1.json.quarantine-<n>".
std::string quarantine_name(std::uint64_t n);

}  // namespace zuvo::dictation_runtime

template <>
struct zuvo::base::codec::EnumTraits<zuvo::dictation_runtime::AccountScopeKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"installation_anonymous", "verified"};
};

template <>
struct zuvo::base::codec::EnumTraits<zuvo::dictation_runtime::TransitionReason> {
  static constexpr std::array<std::string_view, 6> spellings = {
      "sign_in", "sign_out", "account_switched", "revoked", "scope_reconciled", "fresh_installation"};
};
