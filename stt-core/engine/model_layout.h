#pragma once
// Which recogniser an installed model folder holds. A model loads from MODELS/ID when ID is a
// plain folder name and the folder carries its install marker; the folder then holds either a
// script ("script.json", the scripted recogniser) or PocketSphinx files (see
// pocketsphinx_recognizer.h). Blocks while the model loads; thread-safe.

#include <filesystem>
#include <memory>
#include <string_view>

#include "stt-core/engine/recognizer.h"

namespace zuvo::stt_core::engine {

// Non-empty, no leading '.', no path separator, drive colon or control character.
bool is_plain_model_id(std::string_view model_id);

// ModelMissing for an unusable id, a folder without its marker, or one holding neither form;
// else what opening the recogniser gives.
std::expected<std::unique_ptr<Recognizer>, SttError> open_installed_model(
    const std::filesystem::path& models_folder, std::string_view model_id);

}  // namespace zuvo::stt_core::engine
