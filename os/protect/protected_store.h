#pragma once
// Seals small secrets for the current user, in place of the Windows data-protection service.
// Each store passes its own entropy label so that a value sealed for one store does not open
// as another's. Reading and writing the sealed bytes is the caller's business.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "os/files/known_folders.h"

namespace zuvo::os {

class ProtectedStore {
 public:
  virtual ~ProtectedStore() = default;
  // Returns the sealed form of `data`, bound to this user and to `label` (compared as bytes).
  virtual base::Result<std::string> protect(std::string_view data, std::string_view label) = 0;
  // Opens a value sealed by protect with the same label. Fails with "truncated",
  // "unsupported_version" or "authentication_failed" (wrong label, changed byte, other user).
  virtual base::Result<std::string> unprotect(std::string_view sealed, std::string_view label) = 0;
};

// The Linux store: XChaCha20-Poly1305 under a per-user 32-byte key in `key_file`. The key is
// read on first use; protect creates it when missing (mode 0600, its folder 0700), so that
// processes starting together agree on one key. A key file that is a symbolic link, has the
// wrong size or is open to others is refused with "key_unsafe". Thread-safe.
std::unique_ptr<ProtectedStore> make_user_protected_store(std::filesystem::path key_file);

// Where the user's key is kept: the local application data folder, under the application's
// own name, in a folder of its own.
base::Result<std::filesystem::path> user_key_file(const KnownFolders& folders, std::string_view app_id);

}  // namespace zuvo::os
