#pragma once
// The one error value of the sync stores and clients, and the stable codes that the sync
// interface reports for it. Pure and thread-safe.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/codec/json_error.h"
#include "base/error.h"

namespace zuvo::core::sync {

struct SyncError {
  enum class Kind : std::uint8_t { transport, encryption, decryption, schema, keystore, enrollment, recovery, offline };

  Kind kind = Kind::schema;
  std::string text;  // empty for offline

  static SyncError transport(std::string t) { return {Kind::transport, std::move(t)}; }
  static SyncError encryption(std::string t) { return {Kind::encryption, std::move(t)}; }
  static SyncError decryption(std::string t) { return {Kind::decryption, std::move(t)}; }
  static SyncError schema(std::string t) { return {Kind::schema, std::move(t)}; }
  static SyncError keystore(std::string t) { return {Kind::keystore, std::move(t)}; }
  static SyncError enrollment(std::string t) { return {Kind::enrollment, std::move(t)}; }
  static SyncError recovery(std::string t) { return {Kind::recovery, std::move(t)}; }
  static SyncError offline() { return {Kind::offline, {}}; }

  // "schema: stale_session", "offline", …
  std::string display() const;

  friend bool operator==(const SyncError&, const SyncError&) = default;
};

template <class T>
using SyncResult = std::expected<T, SyncError>;
using SyncStatus = std::expected<void, SyncError>;

// 1 to 64 characters of a-z, 0-9 and _, starting with a letter.
bool is_well_formed_code(std::string_view text);

// The code reported to callers of the sync interface ("transport_unavailable", the schema code
// itself when well formed, else "invalid_request", …).
std::string sync_error_code(const SyncError& error);

// `SyncError::Schema` holding `code`.
SyncError sync_error_from_code(std::string_view code);

// A reader failure as a sync error: Schema holding the error's full text with its position.
SyncError error_from_json_error(const base::codec::JsonError& error);

// A storage failure: Keystore holding "account store: " and the database's message.
SyncError account_store_error(std::string_view database_message);

// As a project error: code = the reported code, message = the display text.
base::Error to_error(const SyncError& error);

}  // namespace zuvo::core::sync
