#include "core/identity/session/capture_envelope.h"

#include "core/identity/token_session/token_binding.h"

namespace zuvo::core::identity {
namespace {

base::Status check_legacy(const CaptureIdentityEnvelopeV1& envelope, const LegacyRestoreKey& key) {
  const TakeKey& take = envelope.take_key;
  if (take.capture_generation != 0 || take.connection_generation != 0) return base::fail("legacy_generation_not_zero");
  if (envelope.allocator_receipt) return base::fail("legacy_receipt_present");
  if (take.uid != key.record_id) return base::fail("uid_mismatch");
  if (envelope.source_origin.kind != key.source_kind || envelope.source_origin.device_id != key.device_id) {
    return base::fail("origin_mismatch");
  }
  if (envelope.original_account_binding != key.binding) return base::fail("binding_mismatch");
  return base::ok();
}

base::Status check_canonical(const CaptureIdentityEnvelopeV1& envelope, const SessionIdentity& identity) {
  const TakeKey& take = envelope.take_key;
  if (take.capture_generation == 0) return base::fail("reserved_capture_generation");
  if (envelope.source_origin.kind == SourceKind::history_recording) {
    if (!sync_is_uuid_text(take.uid)) return base::fail("invalid_fresh_uid");
    if (take.connection_generation != 0) return base::fail("invalid_history_recording_generation");
  }
  if (envelope.source_origin.kind == SourceKind::unknown) return base::fail("unknown_source_origin");
  if (envelope.original_account_binding != binding_of(identity)) return base::fail("binding_mismatch");
  if (!envelope.allocator_receipt) return base::fail("missing_allocator_receipt");
  const AllocatorReceipt& receipt = *envelope.allocator_receipt;
  if (receipt.installation_uuid != identity.installation_uuid || receipt.session_generation != identity.generation ||
      receipt.capture_generation != take.capture_generation || receipt.write_sequence == 0) {
    return base::fail("receipt_mismatch");
  }
  return base::ok();
}

}  // namespace

base::Status validate_capture_envelope(const CaptureIdentityEnvelopeV1& envelope) {
  if (envelope.schema_version != 1) return base::fail("unsupported_schema_version");
  if (!is_bounded_text(envelope.take_key.uid, 128)) return base::fail("invalid_uid");
  if (auto origin = check_source_origin(envelope.source_origin); !origin) return origin;
  if (auto binding = check_account_binding(envelope.original_account_binding); !binding) return binding;
  auto epoch = parse_account_epoch(envelope.take_key.account_epoch);
  if (!epoch) return std::unexpected(epoch.error());
  if (const auto* identity = std::get_if<SessionIdentity>(&*epoch)) {
    if (envelope.identity_kind != IdentityKind::canonical_capture_v1) return base::fail("identity_kind_mismatch");
    return check_canonical(envelope, *identity);
  }
  if (const auto* key = std::get_if<LegacyRestoreKey>(&*epoch)) {
    if (envelope.identity_kind != IdentityKind::legacy_restore_v1) return base::fail("identity_kind_mismatch");
    return check_legacy(envelope, *key);
  }
  return base::fail("identity_kind_mismatch");
}

}  // namespace zuvo::core::identity
