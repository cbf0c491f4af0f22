#include "stt-core/manager/installed_models.h"

#include <limits>
#include <system_error>

#include "base/atomic_file.h"
#include "base/utf.h"
#include "stt-core/manager/file_names.h"
#include "stt-core/manager/staged_install.h"

namespace zuvo::stt_core::manager {
namespace {

namespace fs = std::filesystem;

// The text after the last '.' of the last component; none for a name like ".gguf".
std::string_view extension_of(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  const auto last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

bool is_gguf(std::string_view name) { return base::ascii_iequals(extension_of(name), "gguf"); }

}  // namespace

InstallResult<InstallMarker> read_install_marker(const fs::path& root, std::string_view model_id) {
  auto bytes = base::read_file(root / std::string(model_id) / kInstallMarkerName,
                               std::numeric_limits<std::size_t>::max() / 2);
  if (!bytes) return std::unexpected(InstallError::io(bytes.error().message));
  auto marker = read_install_marker_text(*bytes);
  if (!marker) return std::unexpected(InstallError::manifest_parse(marker.error()));
  return std::move(*marker);
}

std::optional<fs::path> find_model_gguf(const fs::path& root, std::string_view model_id) {
  const auto marker = read_install_marker(root, model_id);
  if (!marker) return std::nullopt;
  const InstalledFile* found = nullptr;
  for (const auto& file : marker->files) {
    if (!is_gguf(file.name)) continue;
    if (found != nullptr) return std::nullopt;  // the model file must be unique
    found = &file;
  }
  if (found == nullptr) return std::nullopt;
  auto path = join_inside(root / std::string(model_id), found->name);
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(*path, ec)) return std::nullopt;
  return path;
}

bool is_model_installed(const fs::path& root, std::string_view model_id, std::string_view platform,
                        const std::vector<registry::ModelRecord>& models) {
  if (!is_marker_present(root, model_id)) return false;
  const auto* record = registry::find_model(models, model_id);
  if (record == nullptr) return true;
  bool needs_model_file = false;
  for (const auto& artifact : record->artifacts) {
    if (artifact.platform == platform && artifact.engine == "transcribe.cpp") needs_model_file = true;
  }
  return !needs_model_file || find_model_gguf(root, model_id).has_value();
}

}  // namespace zuvo::stt_core::manager
