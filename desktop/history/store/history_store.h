#pragma once
// The history store: one folder holding "history.json" and the history owner's other JSON files
// (sources), kept under two lock files and an owner marker. The store writes only into a folder it
// has locked, whose identity has not changed since it opened it, and whose owner marker is the one
// it last read or wrote; it never overwrites a file it has not seen or cannot recognise, sets a
// damaged history file aside instead of losing it, and confirms every write by reading it back.
// Nothing is retried here.
//
// Thread-safety: none inside; one caller (the history owner) uses a store at a time. Between
// processes the locks keep a second opener out ("writer_lock_busy").
//
// Failure codes (Error::code): "directory_unavailable", "namespace_unavailable",
// "namespace_changed", "lock_descriptor_invalid", "writer_lock_busy", "writer_lock_unavailable",
// "writer_namespace_changed", "owner_marker_corrupt", "owner_marker_unsupported",
// "owner_marker_changed", "owner_marker_write_failed", "owner_marker_unconfirmed",
// "clock_unavailable"; for sources also "closing", "history_source_held", "auxiliary_source_held",
// "invalid_request", "source_unavailable", "source_too_large", "source_changed",
// "unknown_custody", "ambiguous_history_identity", "duplicate_history_identity",
// "quarantine_failed", "entropy_unavailable", "publication_unconfirmed".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/error.h"
#include "desktop/history/store/owner_marker.h"
#include "desktop/history/store/source_file.h"
#include "os/files/file.h"

namespace zuvo::desktop::history::store {

inline constexpr std::string_view kHistorySourceName = "history.json";
inline constexpr std::string_view kHistoryStoreName = "history";
inline constexpr std::string_view kWindowsFormatTag = "windows-history-json-v1";
inline constexpr std::string_view kMacFormatTag = "mac-history-json-v1";
// How this desktop program names itself in the owner marker.
inline constexpr std::string_view kDesktopOwnerId = "zuvo-desktop-host";

// Puts `bytes` in place of the file at `path` all at once; true when it did.
using SourcePublisher = std::function<bool(const std::filesystem::path& path, std::string_view bytes)>;
// Unix milliseconds now; none when the clock reads before 1970.
using WallClockMs = std::function<std::optional<std::int64_t>()>;

// The publisher the hub passes: a stage file beside the target, flushed, renamed over it.
bool write_file_staged(const std::filesystem::path& path, std::string_view bytes);

// The owner marker file at `path`: none when absent, else its snapshot and bytes;
// "owner_marker_corrupt" when it is not a one-name plain file of at most 4096 bytes or changed.
base::Result<std::optional<SnapshotBytes>> read_owner_marker(const std::filesystem::path& path);

// For "history.json": the history array check; for any other name: one JSON value of any kind
// ("unknown_custody" otherwise).
base::Status validate_source_content(std::string_view name, std::string_view bytes, bool windows_format);

class HistoryStore {
 public:
  HistoryStore(HistoryStore&&) noexcept;
  HistoryStore& operator=(HistoryStore&&) noexcept;
  ~HistoryStore();  // closes the handles, which releases the locks; files stay

  const std::filesystem::path& directory() const;
  std::string_view format_tag() const;
  bool windows_format() const;
  // The marker as last read or written; none when the folder had none.
  const std::optional<OwnershipMarkerV1>& remembered_marker() const;

  // The owner's flags; a new store has all clear.
  void set_closing(bool closing);
  void set_history_held(bool held);
  std::set<std::string>& held_names();

  // The folder, both lock files and the marker are still the ones this store holds.
  base::Status verify_ownership();
  // Verifies, then writes this program's marker unless it already owns the folder.
  base::Status ensure_owner_marker();

  // Once at start: "absent", "empty", "readable", or the name a damaged history file was set
  // aside under ("history.json.corrupt" or "history.json.corrupt.<UUID>").
  base::Result<std::string> inspect_history();
  // Replaces source `name` with `bytes` through the publisher and confirms it by reading back.
  base::Status publish_source(std::string_view name, std::string_view bytes);

 private:
  struct State;
  explicit HistoryStore(std::unique_ptr<State> state);
  friend base::Result<HistoryStore> open_history_store(std::filesystem::path, std::optional<os::File>, bool,
                                                       SourcePublisher, WallClockMs);
  std::unique_ptr<State> state_;
};

// Opens the store of `directory` under its locks and reads its marker; writes nothing.
// `inherited_lock` is an already open store lock handed over by whoever started the process (the
// hub passes none); it is closed on failure. `clock` defaults to the system clock.
base::Result<HistoryStore> open_history_store(std::filesystem::path directory, std::optional<os::File> inherited_lock,
                                              bool windows_format, SourcePublisher publisher, WallClockMs clock = {});

}  // namespace zuvo::desktop::history::store
