#pragma once
// What counts as an installed model in a models root: its marker read back, the one ".gguf"
// model file it lists, and the installed test by the registry's artifacts. Read-only, takes no
// lock (an install of the same model may briefly show it absent); thread-safe.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "stt-core/manager/install_error.h"
#include "stt-core/manager/manifest.h"
#include "stt-core/registry/model_registry.h"

namespace zuvo::stt_core::manager {

// ROOT/MODEL/.installed.json: Io when it cannot be read, ManifestParse when it is malformed.
InstallResult<InstallMarker> read_install_marker(const std::filesystem::path& root, std::string_view model_id);

// The path of the only marker entry whose name ends in ".gguf" (any case), when it stays inside
// the model folder and exists; nothing otherwise (also for two such entries).
std::optional<std::filesystem::path> find_model_gguf(const std::filesystem::path& root, std::string_view model_id);

// Marker present and, when the registry gives the model a "transcribe.cpp" artifact for
// `platform`, its model file found.
bool is_model_installed(const std::filesystem::path& root, std::string_view model_id, std::string_view platform,
                        const std::vector<registry::ModelRecord>& models = registry::registry_models());

}  // namespace zuvo::stt_core::manager
