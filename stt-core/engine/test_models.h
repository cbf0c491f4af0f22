#pragma once
// Test support: model folders installed into a models folder the way an install leaves them
// (files, then the install marker), and spoken audio made at test time with espeak-ng.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::stt_core::engine::testing {

// MODELS/ID with "script.json" holding `script_json` and the marker.
base::Status install_scripted_model(const std::filesystem::path& models, std::string_view id,
                                    std::string_view script_json);

// Where Debian's pocketsphinx-en-us puts its model; none when it is not installed.
std::optional<std::filesystem::path> debian_pocketsphinx_model();

// MODELS/ID holding copies of the Debian English model in the engine's layout, and the marker.
base::Status install_pocketsphinx_model(const std::filesystem::path& models, std::string_view id);

// Writes the marker alone (a model folder whose files are whatever the caller put there).
base::Status write_marker(const std::filesystem::path& models, std::string_view id);

// True when espeak-ng can be run.
bool espeak_available();

// `sentence` spoken by espeak-ng (US English, slow) as mono 16-bit samples at `*rate`.
base::Result<std::vector<std::int16_t>> speak(std::string_view sentence, int* rate,
                                              const std::filesystem::path& scratch);

}  // namespace zuvo::stt_core::engine::testing
