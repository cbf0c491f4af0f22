#include "core/take_runtime/staged_folder.h"

#include <system_error>

namespace zuvo::core::take_runtime {

RemoveOutcome remove_staged_folder(StagedJournalFolder staged) {
  if (!staged.remove) return RemoveOutcome::not_requested;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(staged.folder, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return RemoveOutcome::kept;
  if (status.type() == std::filesystem::file_type::symlink) return RemoveOutcome::kept;
  std::filesystem::remove_all(staged.folder, ec);
  return ec ? RemoveOutcome::kept : RemoveOutcome::removed;
}

}  // namespace zuvo::core::take_runtime
