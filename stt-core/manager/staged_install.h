#pragma once
// Installing a model from its mirror manifest entry into the models folder:
// under a per-model lock file (ROOT/.locks), files are fetched into a unique
// download folder, placed or unpacked into a unique staging folder, the marker
// ".installed.json" is written last, an old install is renamed aside (".tmp-") and
// the staging folder is renamed into ROOT/MODEL; the old one is deleted after. A
// folder at ROOT/MODEL with a marker is therefore complete; a killed install leaves
// the old install or none, and ".staging-"/".tmp-" folders, never half a model.
// Blocks the calling thread; installs of one model serialise across processes.

#include <filesystem>
#include <optional>
#include <string_view>

#include "stt-core/manager/download.h"
#include "stt-core/manager/install_error.h"
#include "stt-core/manager/manifest.h"

namespace zuvo::stt_core::manager {

inline constexpr std::string_view kInstallMarkerName = ".installed.json";

// The first entry for the model and platform; with an engine, one whose engine is absent or equal.
const ManifestEntry* find_manifest_entry(const MirrorManifest& manifest, std::string_view model_id,
                                         std::string_view platform,
                                         std::optional<std::string_view> engine_id);

// Downloads and installs the entry's files; returns ROOT/MODEL. The caller has
// already passed check_model_allowed (install_manager.h).
InstallResult<std::filesystem::path> model_download(const std::filesystem::path& root,
                                                    const MirrorManifest& manifest,
                                                    std::string_view model_id,
                                                    std::string_view platform,
                                                    std::optional<std::string_view> engine_id,
                                                    const DownloadProgress& progress,
                                                    const DownloadOptions& options = {});

// Installs the entry's files from `blobs` (each file found by the last segment of
// its URL, checked against its digest); same staging, marker and rename as above.
InstallResult<std::filesystem::path> model_install_staged(const std::filesystem::path& root,
                                                          const MirrorManifest& manifest,
                                                          std::string_view model_id,
                                                          std::string_view platform,
                                                          std::optional<std::string_view> engine_id,
                                                          const std::filesystem::path& blobs);

// Downloads an auxiliary component into ROOT/auxiliary (unpacked there, or as one
// file) under the lock "aux-<component>"; no marker. Returns the folder or the file.
InstallResult<std::filesystem::path> model_download_aux(const std::filesystem::path& root,
                                                        const MirrorManifest& manifest,
                                                        std::string_view component,
                                                        const DownloadProgress& progress,
                                                        const DownloadOptions& options = {});

// True when ROOT/MODEL/.installed.json exists (links followed).
bool is_marker_present(const std::filesystem::path& root, std::string_view model_id);

}  // namespace zuvo::stt_core::manager
