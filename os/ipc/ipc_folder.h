#pragma once
// Where per-user local sockets live. The default folder is $XDG_RUNTIME_DIR/zuvo,
// or /tmp/zuvo-<uid> when there is no runtime folder; it is created with mode
// 0700 and refused when it is a symlink, not owned by this user, or open to the
// group or others. Thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::os {

// Creates (when missing) and checks the per-user socket folder.
// Errors: "folder_unsafe" (symlink, foreign owner, loose mode), "io_error".
base::Result<std::filesystem::path> ipc_user_folder();

// Creates `folder` (mode 0700) when missing and checks it under the same rules.
base::Status ipc_check_private_folder(const std::filesystem::path& folder);

// The user running this process as text (the uid in decimal). Both ends of a
// per-user channel derive the same name from it.
std::string process_user_id();

// A socket name is 1..80 of [A-Za-z0-9._-], not starting with a dot.
bool ipc_name_valid(std::string_view name);

// `folder`/`name` after checking the name and the socket path's length.
// Errors: "invalid_name", "path_too_long".
base::Result<std::filesystem::path> ipc_socket_path(const std::filesystem::path& folder,
                                                     std::string_view name);

}  // namespace zuvo::os
