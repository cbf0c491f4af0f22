#pragma once
// The built-in catalogue of cleanup models, where their files live, how the server program is
// found, and which model is usable. Pure functions over the environment and the disk; thread-safe.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/files/known_folders.h"

namespace zuvo::hub::dictation::cleanup_local {

struct CleanupModel {
  std::string_view id;
  std::string_view display_name;
  std::string_view file_name;
  std::string_view download_url;
  std::string_view sha256;  // 64 lowercase hex digits
  std::uint64_t size_bytes;
  std::uint32_t memory_mb;
};

// The two models, smaller first.
std::span<const CleanupModel> cleanup_model_catalogue();
const CleanupModel* find_cleanup_model(std::string_view id);

// <APPDATA>/zuvo-hub/Models; none when APPDATA is empty.
std::optional<std::filesystem::path> app_models_folder(std::string_view appdata);

// ZUVO_MODELS_DIR when set, else the app models folder under APPDATA, else "Models".
std::filesystem::path models_dir(const os::EnvLookup& env);
std::filesystem::path cleanup_folder_of(const std::filesystem::path& models);

// ZUVO_LLAMA_SERVER when it names a regular file, else llm/llama-server.exe beside the hub's
// executable when that is a regular file, else none.
std::optional<std::filesystem::path> find_llama_server(const os::EnvLookup& env,
                                                       const std::optional<std::filesystem::path>& own_folder);

bool cleanup_model_downloaded(const std::filesystem::path& cleanup_folder, const CleanupModel& model);

// The chosen model when downloaded, else the last downloaded of `fitting`, else none.
const CleanupModel* usable_cleanup_model(const std::filesystem::path& cleanup_folder,
                                         const std::vector<const CleanupModel*>& fitting,
                                         const CleanupModel& chosen);

// True when the "run dictation on" preference is absent (or not loaded), or trims to "online"
// (ASCII case ignored) or "online_preferred".
bool dictation_runs_online(const std::optional<std::string>& preference);

}  // namespace zuvo::hub::dictation::cleanup_local
