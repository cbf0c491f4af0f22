#pragma once
// The History folder's store as the History service needs it: open (one writer per folder), a
// launch check, whole-file writes, and reading and encoding `history.json`. The sealed form and
// the owner marker belong to the Windows history store; until it is in, `open_plain_history_store`
// keeps plain JSON behind a lock file. The handle is used by the History thread only.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "hub/dictation/history/history_entries.h"

namespace zuvo::hub::dictation::history {

struct ReadEntries {
  HistoryRows rows;  // newest first
  std::size_t sealed = 0;
  std::size_t locked = 0;
  std::size_t plain = 0;
};

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // A short text describing what was found at launch.
  virtual base::Result<std::string> launch_check() = 0;
  // Writes `name` in the History folder atomically (staging file, then replace).
  virtual base::Status write_file(std::string_view name, std::string_view bytes) = 0;
  // Rows from the bytes of `history.json`; none gives no rows.
  virtual base::Result<ReadEntries> read_entries(const std::optional<std::string>& bytes) = 0;
  virtual base::Result<std::string> encode_entries(const HistoryRows& rows) = 0;
};

// Opens the plain store of `folder`; fails "lock_busy" when another writer holds the folder's lock.
base::Result<std::unique_ptr<HistoryStore>> open_plain_history_store(const std::filesystem::path& folder);

}  // namespace zuvo::hub::dictation::history
