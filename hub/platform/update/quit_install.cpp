#include "hub/platform/update/quit_install.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/atomic_file.h"
#include "base/lock_file.h"
#include "os/process/process_facts.h"

namespace zuvo::hub::platform {
namespace {

constexpr std::string_view kOpened = "opened";
// The lock file the update framework holds while its updater runs.
constexpr std::string_view kUpdateFrameworkLockName = ".update-lock";

QuitInstallMarker read_marker(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return QuitInstallMarker::absent;  // missing or unreadable
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return QuitInstallMarker::absent;
  return text == kOpened ? QuitInstallMarker::opened : QuitInstallMarker::pending;
}

// The updater holds the framework's lock while it runs; a lock file that is
// missing or cannot be opened counts as free.
bool framework_busy(const std::filesystem::path& lock_path) {
  std::error_code ec;
  if (!std::filesystem::exists(lock_path, ec)) return false;
  auto lock = base::LockFile::try_lock(lock_path);
  return !lock && lock.error().code == "lock_busy";
}

}  // namespace

QuitInstallDecision decide_after_quit_install(bool started_for_install, QuitInstallMarker marker,
                                              bool framework_busy) {
  using enum QuitInstallMarker;
  using enum QuitInstallAction;
  if (!started_for_install) {
    switch (marker) {
      case absent:
        return {none, true};
      case pending:
        return framework_busy ? QuitInstallDecision{write_opened, false}
                              : QuitInstallDecision{delete_marker, true};
      case opened:
        return framework_busy ? QuitInstallDecision{none, false}
                              : QuitInstallDecision{delete_marker, true};
    }
  }
  switch (marker) {
    case absent:
      return {none, false};
    case opened:
      return {delete_marker, true};
    case pending:
      return {delete_marker, false};
  }
  return {none, true};
}

std::optional<std::filesystem::path> update_packages_folder() {
  auto exe = os::own_executable_path();
  if (!exe) return std::nullopt;
  return exe->parent_path().parent_path() / "packages";
}

std::optional<std::filesystem::path> quit_install_marker_path() {
  auto folder = update_packages_folder();
  if (!folder) return std::nullopt;
  return *folder / kQuitInstallMarkerName;
}

bool after_quit_install_step(std::span<const std::string> args) {
  const auto folder = update_packages_folder();
  if (!folder) return true;
  return after_quit_install_step(args, *folder);
}

bool after_quit_install_step(std::span<const std::string> args,
                             const std::filesystem::path& packages_folder) {
  const bool started_for_install = args.size() > 1 && args[1] == kAfterQuitInstallArgument;
  const auto marker_path = packages_folder / kQuitInstallMarkerName;
  const auto marker = read_marker(marker_path);
  const bool busy = marker != QuitInstallMarker::absent &&
                    framework_busy(packages_folder / kUpdateFrameworkLockName);

  const auto decision = decide_after_quit_install(started_for_install, marker, busy);
  switch (decision.action) {
    case QuitInstallAction::none:
      break;
    case QuitInstallAction::delete_marker: {
      std::error_code ignored;
      std::filesystem::remove(marker_path, ignored);
      break;
    }
    case QuitInstallAction::write_opened:
      (void)base::write_file_atomically(marker_path, kOpened);  // errors ignored
      break;
  }
  return decision.start;
}

}  // namespace zuvo::hub::platform
