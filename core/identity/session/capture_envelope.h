#pragma once
// The identity envelope every recorded capture carries, and its check before a capture is
// accepted or replayed. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "core/identity/session/account_epoch.h"
#include "core/identity/session/source_identity.h"

namespace zuvo::core::identity {

// Stored as its number, in this order.
enum class IdentityKind : std::uint8_t { canonical_capture_v1, legacy_restore_v1 };

struct TakeKey {
  std::string uid;            // 1 to 128 bytes, no zero byte
  std::string account_epoch;  // 1 to 1024 bytes
  std::uint64_t capture_generation = 0;
  std::uint64_t connection_generation = 0;
  friend bool operator==(const TakeKey&, const TakeKey&) = default;
};

// The durable reservation that AllocateCapture handed out.
struct AllocatorReceipt {
  InstallationUuid installation_uuid;
  std::uint64_t session_generation = 0;
  std::uint64_t capture_generation = 0;
  std::uint64_t write_sequence = 0;
  friend bool operator==(const AllocatorReceipt&, const AllocatorReceipt&) = default;
};

struct CaptureIdentityEnvelopeV1 {
  std::uint32_t schema_version = 1;
  IdentityKind identity_kind = IdentityKind::canonical_capture_v1;
  TakeKey take_key;
  SourceOrigin source_origin;
  AccountBinding original_account_binding;
  std::optional<AllocatorReceipt> allocator_receipt;
  friend bool operator==(const CaptureIdentityEnvelopeV1&, const CaptureIdentityEnvelopeV1&) = default;
};

// Nothing, or the first failure's code (see the capture identity rules).
base::Status validate_capture_envelope(const CaptureIdentityEnvelopeV1& envelope);

}  // namespace zuvo::core::identity
