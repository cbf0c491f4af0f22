#include "hub/platform/session_gate/session_store.h"

#include "base/uuid.h"

namespace zuvo::hub::platform {

base::Error refusal_of(StoreFailure kind) {
  switch (kind) {
    case StoreFailure::not_signed_in: return {"not_signed_in", "nobody is signed in"};
    case StoreFailure::storage: return {"storage", "the saved sign-in cannot be read right now"};
    case StoreFailure::session_changed: return {"session_changed", "the session changed (a sign-out or another sign-in)"};
    case StoreFailure::unavailable: return {"unavailable", "the session store cannot be used in this run"};
    case StoreFailure::invalid: break;
  }
  return {"invalid", "the capture source was refused"};
}

std::expected<Admission, StoreFailure> MintingSessionStore::admit(const std::optional<Session>& session,
                                                                  const TakeIdentity& identity, CaptureSource source) {
  if (!session) return std::unexpected(StoreFailure::not_signed_in);
  if (identity.binding != session->owner_key) return std::unexpected(StoreFailure::session_changed);
  Admission out;
  out.binding = identity.binding;
  if (source.capture_id) {
    auto id = base::Uuid::parse(*source.capture_id);
    if (!id) return std::unexpected(StoreFailure::invalid);
    out.capture_id = id->to_string();
  } else {
    out.capture_id = base::Uuid::v4().to_string();
    out.new_capture = true;
  }
  return out;
}

}  // namespace zuvo::hub::platform
