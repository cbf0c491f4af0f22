#pragma once
// An exclusive advisory lock on a file beside a store, held for the life of the object.
// The lock belongs to the open file, so two LockFile objects on one path exclude each other even
// within one process, and a process that dies releases its locks. The file is created when
// missing and never deleted (deleting it would let two holders lock different files).
// A LockFile may be moved between threads; one object is not for concurrent use.
//
// Failure codes: "lock_busy" (try_lock), "lock_timeout" (lock with a time-out), else the codes of
// atomic_file.h for the file itself ("not_found", "permission_denied", "io").

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/error.h"

namespace zuvo::base {

class LockFile {
 public:
  // Takes the lock now or fails with "lock_busy".
  static Result<LockFile> try_lock(const std::filesystem::path& path);
  // Waits for the lock; with a time-out, fails with "lock_timeout" when it is not free in time.
  static Result<LockFile> lock(const std::filesystem::path& path,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();  // releases the lock

  const std::filesystem::path& path() const { return path_; }

 private:
  LockFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  void release();

  std::filesystem::path path_;
  int fd_ = -1;
};

// The conventional lock file beside a store file: "<name>.lock" in the same folder.
std::filesystem::path lock_path_beside(const std::filesystem::path& store_file);

}  // namespace zuvo::base
