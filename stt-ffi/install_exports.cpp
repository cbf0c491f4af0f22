// The model install exports: download a model, install one from a folder of downloaded files,
// download an auxiliary component. Each call reads its request, runs one install flow on the
// caller's thread and answers an envelope; nothing is kept between calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/utf.h"
#include "stt-core/manager/default_mirror_manifest.h"
#include "stt-core/manager/install_manager.h"
#include "stt-core/manager/installed_models.h"
#include "stt-core/manager/staged_install.h"
#include "stt-ffi/envelope.h"
#include "stt-ffi/model_folder.h"
#include "zuvo_stt_ffi.h"

namespace {

namespace fs = std::filesystem;
namespace manager = zuvo::stt_core::manager;
using zuvo::stt_ffi::Json;
using zuvo::stt_ffi::stt_error_envelope;
using zuvo::stt_ffi::stt_ok_envelope;

// A member of another JSON type counts as missing; so does every member of a non-object.
std::optional<std::string> text_member(const Json& request, const char* key) {
  if (!request.is_object()) return std::nullopt;
  const auto found = request.find(key);
  if (found == request.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

fs::path dest_dir(const Json& request) {
  if (auto dir = text_member(request, "destDir")) return fs::path(*dir);
  return zuvo::stt_ffi::default_models_folder("zuvo");
}

std::vector<std::string> accepted_licenses(const Json& request) {
  std::vector<std::string> accepted;
  if (!request.is_object()) return accepted;
  const auto found = request.find("acceptedLicenses");
  if (found == request.end() || !found->is_array()) return accepted;
  for (const auto& element : *found) {
    if (element.is_string()) accepted.push_back(element.get<std::string>());
  }
  return accepted;
}

// The request's manifest, or the built-in one read anew; else the finished error answer.
std::variant<manager::MirrorManifest, char*> manifest_of(const Json& request) {
  const Json* given = nullptr;
  if (request.is_object()) {
    const auto found = request.find("manifest");
    if (found != request.end() && !found->is_null()) given = &*found;
  }
  if (given == nullptr) {
    auto builtin = manager::read_mirror_manifest_text(manager::default_mirror_manifest_text());
    if (!builtin) return stt_error_envelope("Io", manager::InstallError::manifest_parse(builtin.error()).message);
    return std::move(*builtin);
  }
  auto read = manager::read_mirror_manifest(*given);
  if (!read) return stt_error_envelope("InvalidArgument", "bad manifest: " + read.error());
  return std::move(*read);
}

char* install_error_envelope(const manager::InstallError& error) {
  return stt_error_envelope(error.kind(), error.message);
}

std::string path_text(const fs::path& path) { return zuvo::base::repair_utf8(path.string()); }

// {"files", "installedPath", "sha256"} from the marker read back; an unreadable marker gives no files.
char* installed_answer(const fs::path& root, const std::string& model_id) {
  Json files = Json::array();
  Json first = nullptr;
  if (auto marker = manager::read_install_marker(root, model_id)) {
    for (const auto& file : marker->files) files.push_back({{"name", file.name}, {"sha256", file.sha256}});
    if (!marker->files.empty()) first = marker->files.front().sha256;
  }
  return stt_ok_envelope({{"files", std::move(files)},
                          {"installedPath", path_text(root / model_id)},
                          {"sha256", std::move(first)}});
}

manager::DownloadProgress progress_of(ZuvoSttProgressCallback callback, void* user) {
  if (callback == nullptr) return {};
  return [callback, user](std::uint64_t done, std::uint64_t total) { callback(done, total, user); };
}

struct ModelRequest {
  std::string model_id;
  std::string platform;
  std::optional<std::string> engine_id;
};

ModelRequest model_request(const Json& request) {
  return {text_member(request, "modelId").value_or(""), text_member(request, "platform").value_or(""),
          text_member(request, "engineId")};
}

std::optional<std::string_view> engine_of(const ModelRequest& model) {
  if (!model.engine_id) return std::nullopt;
  return std::string_view(*model.engine_id);
}

}  // namespace

extern "C" {

char* zuvo_stt_download(const char* request_json, ZuvoSttProgressCallback progress, void* user) {
  using namespace zuvo::stt_ffi;
  return guard_export([&]() -> char* {
    auto parsed = read_json_argument(request_json);
    if (auto* answer = std::get_if<char*>(&parsed)) return *answer;
    const auto& request = std::get<Json>(parsed);
    const auto model = model_request(request);
    const manager::InstallManager installer =
        manager::InstallManager{dest_dir(request)}.with_accepted_licenses(accepted_licenses(request));
    auto manifest = manifest_of(request);
    if (auto* answer = std::get_if<char*>(&manifest)) return *answer;

    if (auto allowed = manager::check_model_allowed(installer, model.model_id); !allowed) {
      return install_error_envelope(allowed.error());
    }
    auto installed = manager::model_download(installer.root, std::get<manager::MirrorManifest>(manifest),
                                             model.model_id, model.platform, engine_of(model),
                                             progress_of(progress, user));
    if (!installed) return install_error_envelope(installed.error());
    return installed_answer(installer.root, model.model_id);
  });
}

char* zuvo_stt_install_from_blob_dir(const char* request_json) {
  using namespace zuvo::stt_ffi;
  return guard_export([&]() -> char* {
    auto parsed = read_json_argument(request_json);
    if (auto* answer = std::get_if<char*>(&parsed)) return *answer;
    const auto& request = std::get<Json>(parsed);
    const auto model = model_request(request);
    const auto src_dir = text_member(request, "srcDir");
    if (!src_dir) return stt_error_envelope("InvalidArgument", "srcDir is required");
    const manager::InstallManager installer =
        manager::InstallManager{dest_dir(request)}.with_accepted_licenses(accepted_licenses(request));
    auto manifest = manifest_of(request);
    if (auto* answer = std::get_if<char*>(&manifest)) return *answer;

    if (auto allowed = manager::check_model_allowed(installer, model.model_id); !allowed) {
      return install_error_envelope(allowed.error());
    }
    auto installed = manager::model_install_staged(installer.root, std::get<manager::MirrorManifest>(manifest),
                                                   model.model_id, model.platform, engine_of(model),
                                                   fs::path(*src_dir));
    if (!installed) return install_error_envelope(installed.error());
    return installed_answer(installer.root, model.model_id);
  });
}

char* zuvo_stt_download_aux(const char* request_json, ZuvoSttProgressCallback progress, void* user) {
  using namespace zuvo::stt_ffi;
  return guard_export([&]() -> char* {
    auto parsed = read_json_argument(request_json);
    if (auto* answer = std::get_if<char*>(&parsed)) return *answer;
    const auto& request = std::get<Json>(parsed);
    const auto aux_id = text_member(request, "auxId").value_or("");
    const manager::InstallManager installer{dest_dir(request)};
    auto manifest = manifest_of(request);
    if (auto* answer = std::get_if<char*>(&manifest)) return *answer;

    auto installed = manager::model_download_aux(installer.root, std::get<manager::MirrorManifest>(manifest), aux_id,
                                                 progress_of(progress, user));
    if (!installed) return install_error_envelope(installed.error());
    return stt_ok_envelope({{"installedPath", path_text(*installed)}});
  });
}

}  // extern "C"
