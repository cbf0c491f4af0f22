#pragma once
// The account binding of a capture and the three forms of a take key's account epoch text: the
// session binding text ("tse1:"), the legacy restore key ("tlr1:") and legacy free text. Pure and
// thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "core/identity/session/identity_types.h"
#include "core/identity/session/source_identity.h"

namespace zuvo::core::identity {

struct InstallationAnonymousBinding {
  InstallationUuid installation_uuid;
  friend bool operator==(const InstallationAnonymousBinding&, const InstallationAnonymousBinding&) = default;
};
struct VerifiedBinding {
  std::string environment;
  std::string backend_subject;
  friend bool operator==(const VerifiedBinding&, const VerifiedBinding&) = default;
};
struct ClearSubjectBinding {
  std::string subject;
  friend bool operator==(const ClearSubjectBinding&, const ClearSubjectBinding&) = default;
};
struct SubjectHashBinding {
  std::string sha256;  // 64 lower-case hex digits
  friend bool operator==(const SubjectHashBinding&, const SubjectHashBinding&) = default;
};
// std::monostate: no binding. Variant names: "installation_anonymous", "verified",
// "clear_subject", "subject_hash".
using AccountBinding = std::variant<std::monostate, InstallationAnonymousBinding, VerifiedBinding,
                                    ClearSubjectBinding, SubjectHashBinding>;

// Fails with "invalid_environment", "invalid_backend_subject", "invalid_subject" or
// "invalid_subject_hash".
base::Status check_account_binding(const AccountBinding& binding);
// "installation_anonymous" with the UUID for an anonymous scope, else "verified".
AccountBinding binding_of(const SessionIdentity& identity);

struct LegacyRestoreKey {
  std::string name_space;     // 1 to 64 bytes
  std::string record_family;  // 1 to 32 bytes
  std::string record_id;      // 1 to 64 bytes
  AccountBinding binding;
  std::optional<std::string> environment_binding;  // 1 to 128 bytes
  SourceKind source_kind = SourceKind::unknown;
  std::optional<std::string> device_id;
  friend bool operator==(const LegacyRestoreKey&, const LegacyRestoreKey&) = default;
};

inline constexpr std::string_view kLegacyRestorePrefix = "tlr1:";

// First failure wins: "invalid_namespace", "invalid_record_family", "invalid_record_id", the
// binding's code, "invalid_environment_binding", then the source origin check.
base::Status validate_legacy_restore_key(const LegacyRestoreKey& key);
// Validates, then "tlr1:" + unpadded base64url of the key's bytes.
base::Result<std::string> encode_legacy_restore_key(const LegacyRestoreKey& key);

struct LegacyFreeText {
  std::string text;
  friend bool operator==(const LegacyFreeText&, const LegacyFreeText&) = default;
};
using AccountEpoch = std::variant<SessionIdentity, LegacyRestoreKey, LegacyFreeText>;

// Empty or above 1024 bytes, a decoding failure or a text that does not re-encode to itself:
// "invalid_account_epoch"; a decoded key or scope out of bounds gives its own code.
base::Result<AccountEpoch> parse_account_epoch(std::string_view text);

}  // namespace zuvo::core::identity
