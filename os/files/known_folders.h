#pragma once
// The per-user folders the system keeps its files in, in place of the Windows known folders.
// Resolve them once at start-up and pass them down.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::os {

struct KnownFolders {
  std::filesystem::path roaming_app_data;         // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path local_app_data;           // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path temp;                     // $TMPDIR, else /tmp
  std::optional<std::filesystem::path> runtime;   // $XDG_RUNTIME_DIR; none when unset
};

// Reads a variable of the environment; none when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
EnvLookup process_environment();

// Relative values are ignored, as the XDG rules say. Fails with "no_home" when a folder needs
// the home folder and none is known (HOME unset and no password entry).
base::Result<KnownFolders> resolve_known_folders(const EnvLookup& env);
base::Result<KnownFolders> known_folders_from_environment();

// `known` joined with the application identifier, which must be one plain name
// (non-empty, no separator, not "." or ".."), else "bad_name". Nothing is created.
base::Result<std::filesystem::path> app_data_folder(const std::filesystem::path& known, std::string_view app_id);

}  // namespace zuvo::os
