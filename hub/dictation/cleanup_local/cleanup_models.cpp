#include "hub/dictation/cleanup_local/cleanup_models.h"

#include <system_error>

#include "base/utf.h"
#include "core/dictation/cleanup/blanks.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

namespace fs = std::filesystem;

// Download addresses and digests are catalogue values still to be pinned; a download with an
// empty digest must be refused by the downloader.
constexpr CleanupModel kCatalogue[] = {
    {"Qwen3.5-2B-Instruct-Q4_K_M", "Qwen 3.5 2B", "Qwen3.5-2B-Q4_K_M.gguf", "", "", 1280835840, 2100},
    {"Qwen3.5-4B-Instruct-Q4_K_M", "Qwen 3.5 4B", "Qwen3.5-4B-Q4_K_M.gguf", "", "", 2740937888, 3400},
};

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::span<const CleanupModel> cleanup_model_catalogue() { return kCatalogue; }

const CleanupModel* find_cleanup_model(std::string_view id) {
  for (const auto& model : kCatalogue) {
    if (model.id == id) return &model;
  }
  return nullptr;
}

std::optional<fs::path> app_models_folder(std::string_view appdata) {
  if (appdata.empty()) return std::nullopt;
  return fs::path(appdata) / "zuvo-hub" / "Models";
}

fs::path models_dir(const os::EnvLookup& env) {
  if (auto dir = env("ZUVO_MODELS_DIR")) return fs::path(*dir);
  if (auto appdata = env("APPDATA")) {
    if (auto folder = app_models_folder(*appdata)) return *folder;
  }
  return fs::path("Models");
}

fs::path cleanup_folder_of(const fs::path& models) { return models / "cleanup"; }

std::optional<fs::path> find_llama_server(const os::EnvLookup& env, const std::optional<fs::path>& own_folder) {
  if (auto named = env("ZUVO_LLAMA_SERVER"); named && !named->empty() && is_file(*named)) {
    return fs::path(*named);
  }
  if (own_folder) {
    fs::path beside = *own_folder / "llm" / "llama-server.exe";
    if (is_file(beside)) return beside;
  }
  return std::nullopt;
}

bool cleanup_model_downloaded(const fs::path& cleanup_folder, const CleanupModel& model) {
  return is_file(cleanup_folder / fs::path(std::string(model.file_name)));
}

const CleanupModel* usable_cleanup_model(const fs::path& cleanup_folder, const std::vector<const CleanupModel*>& fitting,
                                         const CleanupModel& chosen) {
  if (cleanup_model_downloaded(cleanup_folder, chosen)) return &chosen;
  for (auto it = fitting.rbegin(); it != fitting.rend(); ++it) {
    if (cleanup_model_downloaded(cleanup_folder, **it)) return *it;
  }
  return nullptr;
}

bool dictation_runs_online(const std::optional<std::string>& preference) {
  if (!preference) return true;
  const std::string_view value = core::dictation::cleanup::trim_blanks(*preference);
  return base::ascii_iequals(value, "online") || value == "online_preferred";
}

}  // namespace zuvo::hub::dictation::cleanup_local
