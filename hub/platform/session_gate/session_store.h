#pragma once
// The dictation session store as the gate sees it: it admits a capture for the signed-in session
// and mints its identifiers. `admit` runs while the caller holds the store's lock (the slot's),
// so implementations need no lock of their own.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/error.h"

namespace zuvo::hub::platform {

// The signed-in session as far as admission reads it: the owner key that takes record.
struct Session {
  std::string owner_key;
};

// The account binding a take recorded when it began.
struct TakeIdentity {
  std::string binding;
};

// What the capture request says about its source; an existing capture names its id.
struct CaptureSource {
  std::string description;
  std::optional<std::string> capture_id;
};

struct Admission {
  std::string capture_id;  // UUID text
  bool new_capture = false;
  std::string binding;
};

// The store's failure kinds, in the order of the refusal table.
enum class StoreFailure : std::uint8_t { not_signed_in, storage, session_changed, unavailable, invalid };

// The refusal of a kind: code and sentence ("session_changed", "the session changed (...)").
base::Error refusal_of(StoreFailure kind);

class SessionStore {
 public:
  virtual ~SessionStore() = default;
  virtual std::expected<Admission, StoreFailure> admit(const std::optional<Session>& session,
                                                       const TakeIdentity& identity, CaptureSource source) = 0;
};

// The least store: no session is `not_signed_in`, a take of another binding is
// `session_changed`, a named capture must carry a canonical UUID (else `invalid`), and a new
// capture gets a fresh UUID v4.
class MintingSessionStore final : public SessionStore {
 public:
  std::expected<Admission, StoreFailure> admit(const std::optional<Session>& session, const TakeIdentity& identity,
                                               CaptureSource source) override;
};

}  // namespace zuvo::hub::platform
