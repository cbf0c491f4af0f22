#pragma once
// The hand-off of an update installed after the hub quit. The installer
// restarts the hub with "--zuvo-after-quit-install"; a marker file in the
// update framework's packages folder tells the restarted hub, and any hub the
// user launches meanwhile, what to do.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zuvo::hub::platform {

inline constexpr std::string_view kAfterQuitInstallArgument = "--zuvo-after-quit-install";
inline constexpr std::string_view kQuitInstallMarkerName = "zuvo-quit-install";

enum class QuitInstallMarker { absent, pending, opened };  // pending: empty or any other text
enum class QuitInstallAction { none, delete_marker, write_opened };

struct QuitInstallDecision {
  QuitInstallAction action;
  bool start;  // true: go on with the normal start; false: end the process now
};

// The fixed decision table.
QuitInstallDecision decide_after_quit_install(bool started_for_install, QuitInstallMarker marker,
                                              bool framework_busy);

// Where the update framework keeps its packages (and its lock file) for the
// installed application: the folder "packages" beside the application's own
// folder. Nothing when the running executable cannot be found.
std::optional<std::filesystem::path> update_packages_folder();
std::optional<std::filesystem::path> quit_install_marker_path();

// Reads the marker and the framework's lock, acts on the table, and answers
// whether the hub should start normally. `args` are the process arguments
// with the program name first. Errors writing or deleting the marker are ignored.
bool after_quit_install_step(std::span<const std::string> args);
bool after_quit_install_step(std::span<const std::string> args,
                             const std::filesystem::path& packages_folder);

}  // namespace zuvo::hub::platform
