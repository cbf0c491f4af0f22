#include "core/sync/sync_error.h"

namespace zuvo::core::sync {

std::string SyncError::display() const {
  switch (kind) {
    case Kind::transport: return "transport: " + text;
    case Kind::encryption: return "encryption: " + text;
    case Kind::decryption: return "decryption: " + text;
    case Kind::schema: return "schema: " + text;
    case Kind::keystore: return "keystore: " + text;
    case Kind::enrollment: return "enrollment: " + text;
    case Kind::recovery: return "recovery: " + text;
    case Kind::offline: return "offline";
  }
  return text;
}

bool is_well_formed_code(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  if (text[0] < 'a' || text[0] > 'z') return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::string sync_error_code(const SyncError& error) {
  switch (error.kind) {
    case SyncError::Kind::transport:
    case SyncError::Kind::offline: return "transport_unavailable";
    case SyncError::Kind::encryption:
    case SyncError::Kind::decryption: return "unlock_or_integrity_error";
    case SyncError::Kind::schema: return is_well_formed_code(error.text) ? error.text : "invalid_request";
    case SyncError::Kind::keystore: return "store_unavailable";
    case SyncError::Kind::enrollment:
    case SyncError::Kind::recovery: return "sync_unavailable";
  }
  return "invalid_request";
}

SyncError sync_error_from_code(std::string_view code) { return SyncError::schema(std::string(code)); }

SyncError error_from_json_error(const base::codec::JsonError& error) { return SyncError::schema(error.text()); }

SyncError account_store_error(std::string_view database_message) {
  return SyncError::keystore("account store: " + std::string(database_message));
}

base::Error to_error(const SyncError& error) { return base::Error{sync_error_code(error), error.display()}; }

}  // namespace zuvo::core::sync
