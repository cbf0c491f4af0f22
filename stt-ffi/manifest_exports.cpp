// The read-only model exports: which registry models a models folder holds, and the built-in
// mirror manifest as JSON. Every call reads the disk and the built-in text anew.
#include <filesystem>
#include <string>
#include <variant>

#include "base/utf.h"
#include "stt-core/manager/default_mirror_manifest.h"
#include "stt-core/manager/installed_models.h"
#include "stt-core/registry/model_registry.h"
#include "stt-ffi/envelope.h"
#include "zuvo_stt_ffi.h"

extern "C" {

char* zuvo_stt_installed_models(const char* dir) {
  using namespace zuvo::stt_ffi;
  namespace manager = zuvo::stt_core::manager;
  return guard_export([&]() -> char* {
    auto text = read_text_argument(dir);
    if (auto* answer = std::get_if<char*>(&text)) return *answer;
    const std::filesystem::path root(std::string(std::get<std::string_view>(text)));
    Json listing = Json::array();
    for (const auto& model : zuvo::stt_core::registry::registry_models()) {
      const bool installed = manager::is_model_installed(root, model.id, "windows");
      listing.push_back({{"installed", installed},
                         {"modelId", model.id},
                         {"path", installed ? Json(zuvo::base::repair_utf8((root / model.id).string())) : Json()}});
    }
    return stt_ok_envelope(listing);
  });
}

char* zuvo_stt_mirror_manifest(void) {
  using namespace zuvo::stt_ffi;
  return guard_export([]() -> char* {
    try {
      return stt_ok_envelope(Json::parse(zuvo::stt_core::manager::default_mirror_manifest_text()));
    } catch (const Json::parse_error& e) {
      return stt_error_envelope("EngineFailure", std::string("embedded manifest: ") + e.what());
    }
  });
}

}  // extern "C"
