#include "stt-ffi/model_folder.h"

#include <cstdlib>

namespace zuvo::stt_ffi {

std::filesystem::path default_models_folder(std::string_view app_name) {
  const char* appdata = std::getenv("APPDATA");
  const std::filesystem::path base = appdata != nullptr ? appdata : ".";
  return base / std::filesystem::path(app_name) / "Models";
}

}  // namespace zuvo::stt_ffi
