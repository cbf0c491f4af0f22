#pragma once
// Removing a prepared sync journal folder once it is no longer wanted. A link (symbolic link or
// junction) is never followed or removed. Reads and changes the file system; any thread.

#include <cstdint>
#include <filesystem>

namespace zuvo::core::take_runtime {

// What the removal reads of a prepared journal folder's record.
struct StagedJournalFolder {
  std::filesystem::path folder;
  bool remove = false;
};

enum class RemoveOutcome : std::uint8_t { not_requested, kept, removed };

// not_requested without the remove flag; kept when the path cannot be read, is a link, or cannot
// be removed whole; else removed.
RemoveOutcome remove_staged_folder(StagedJournalFolder staged);

}  // namespace zuvo::core::take_runtime
