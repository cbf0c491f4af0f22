#pragma once
// Replacing the settings file without ever changing it in place: the new content goes to a uniquely
// named temporary file in the same folder, is flushed to disk, and a rename (or an external
// publisher, checked by reading the target back) puts it in place. Also the bounded reads the store
// makes around a publication, the owner record beside the settings file, and the per-thread guard
// that refuses a publication re-entering itself.
//
// File steps may run on any thread; the store serialises publications of one file with its
// publication lock (enter_publication). A failure to delete a temporary file is never reported.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "desktop/settings/store/io_error.h"

namespace zuvo::desktop::settings::store {

template <class T>
using IoResult = std::expected<T, IoError>;

// A failure forced at one point of a publication, for tests of what each failure leaves behind.
enum class InjectedFault : std::uint8_t { before_write, before_rename, after_rename };

// Takes the place of the final rename when given. `publish` may throw; that counts as a failure.
class SettingsPublisher {
 public:
  virtual ~SettingsPublisher() = default;
  virtual IoResult<void> publish(const std::filesystem::path& target, std::string_view bytes) = 0;
};

// Fixed when a store is created; the hub's store has neither.
struct PublicationOptions {
  std::optional<InjectedFault> fault = std::nullopt;
  SettingsPublisher* publisher = nullptr;  // not owned; outlives the store
};

// Files larger than this are refused by every reader of this layer.
inline constexpr std::size_t kSettingsFileMaxBytes = 262'144;

// "." + base + ".tmp-" + pid + "-" + nanoseconds + "-" + counter, in lowercase hex; base is the
// target's file name, or "settings" when it has none or it is not valid UTF-8.
std::string settings_temp_name(const std::filesystem::path& target, std::uint64_t pid,
                               std::uint64_t unix_nanos, std::uint64_t counter);

// Writes `bytes` to a new temporary file beside `target`, flushed to disk; returns its path.
// before_write fails with storage full "injected_before_write" and creates nothing.
IoResult<std::filesystem::path> write_settings_temp(const std::filesystem::path& target, std::string_view bytes,
                                                    std::optional<InjectedFault> fault);

// Puts the temporary file's content in place of `target`: through `publisher` when given (then
// reads the target back and requires exactly `bytes`), else by a rename. The temporary file is gone
// afterwards whatever happens, except after after_rename, which fails with the new content in place.
IoResult<void> publish_settings_temp(const std::filesystem::path& target, const std::filesystem::path& temp,
                                     std::string_view bytes, std::optional<InjectedFault> fault,
                                     SettingsPublisher* publisher);

// The two steps in a row.
IoResult<void> write_and_publish_settings(const std::filesystem::path& target, std::string_view bytes,
                                          std::optional<InjectedFault> fault, SettingsPublisher* publisher);

// The settings file's bytes; nullopt when there is none. A file over the limit, a folder or a link
// fails with invalid data "settings_document_shape".
IoResult<std::optional<std::string>> read_settings_file(const std::filesystem::path& target);

// The file's bytes when it is a readable plain file of at most `limit` bytes; else nullopt.
std::optional<std::string> read_back(const std::filesystem::path& path, std::size_t limit);

// Which session owns the settings files; see write_owner_record.
struct OwnerRecordState {
  std::uint64_t generation = 0;
  bool released = false;
  friend bool operator==(const OwnerRecordState&, const OwnerRecordState&) = default;
};

// Replaces the owner record (compact JSON: schemaVersion 1, owner "zuvo-desktop-settings",
// `platform` "windows" or "mac", generation, pid, released) through a temporary file and a rename.
IoResult<void> write_owner_record(const std::filesystem::path& path, std::string_view platform,
                                  std::uint64_t generation, bool released);

// nullopt when the file cannot be read or parsed, is not ours, or has no non-negative integer
// generation; `released` is false unless present and a flag.
std::optional<OwnerRecordState> read_owner_record(const std::filesystem::path& path);

// Held for the whole of one publication of one store: its publication lock, and this thread's note
// that it runs that store's publication. Leave it on the thread that entered.
class PublicationGuard {
 public:
  PublicationGuard(PublicationGuard&& other) noexcept;
  PublicationGuard& operator=(PublicationGuard&&) = delete;
  PublicationGuard(const PublicationGuard&) = delete;
  PublicationGuard& operator=(const PublicationGuard&) = delete;
  ~PublicationGuard();

 private:
  friend base::Result<PublicationGuard> enter_publication(const void*, std::mutex&);
  PublicationGuard(const void* store, std::unique_lock<std::mutex> lock);
  const void* store_;
  std::unique_lock<std::mutex> lock_;
};

// Waits for `publication_lock` and returns the guard; fails at once with "reentrant_publication"
// when this thread already runs a publication of `store`.
base::Result<PublicationGuard> enter_publication(const void* store, std::mutex& publication_lock);

}  // namespace zuvo::desktop::settings::store
