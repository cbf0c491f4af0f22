#pragma once
// The sign-in's protected files: "clerk-" + key digest + "-" + name + ".bin" in the identity
// folder, each sealed for the current user under a label made of a fixed prefix, the key digest
// and the file name, so that a file renamed to another name or another key does not open.
// Writes go to a temporary sibling that then replaces the file. Callers serialise writers of one
// file (the sign-in lock); the calls themselves are thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "os/protect/protected_store.h"

namespace zuvo::desktop::identity {

struct SignInStore {
  std::filesystem::path folder;  // the identity folder
  std::string key_digest;        // or, for the hosted session's items, its service name
  os::ProtectedStore* protect = nullptr;  // outlives the store
};

std::filesystem::path store_file_path(const SignInStore& store, std::string_view name);

// Creates the folder when missing, seals the text and replaces the file. Fails with the
// failing step's error ("protect", or the file error's code).
base::Status store_file_write(const SignInStore& store, std::string_view name, std::string_view text);

struct StoreFileRead {
  enum class Outcome { text, absent, failed };
  Outcome outcome = Outcome::absent;
  std::string text{};  // with Outcome::text: UTF-8
};

// The file's text; absent when there is no such file; failed for any other read failure, a seal
// that does not open (changed bytes, another label, another user) or content that is not UTF-8.
StoreFileRead store_file_read(const SignInStore& store, std::string_view name);

// Deletes the file; a missing file counts as deleted.
base::Status store_file_remove(const SignInStore& store, std::string_view name);

}  // namespace zuvo::desktop::identity
