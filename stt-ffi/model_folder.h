#pragma once
// The default models folder of an application name: $APPDATA (or ".") / name / "Models".
// Only computes the path; thread-safe as long as nobody changes APPDATA meanwhile.

#include <filesystem>
#include <string_view>

namespace zuvo::stt_ffi {

std::filesystem::path default_models_folder(std::string_view app_name);

}  // namespace zuvo::stt_ffi
