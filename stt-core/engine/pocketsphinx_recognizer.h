#pragma once
// The on-device recogniser of this build: PocketSphinx with an acoustic model, a language
// model and a pronunciation dictionary. In a model folder they sit as
//   TAG/  (the acoustic model folder, holding "mdef"),  TAG.lm.bin,  TAG.dict
// where TAG is the model's language tag (for example "en-us"); its primary subtag is the one
// language the model recognises. Opening loads the model (seconds); runs are serialised.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "stt-core/engine/recognizer.h"

namespace zuvo::stt_core::engine {

struct PocketSphinxFiles {
  std::filesystem::path acoustic;    // -hmm
  std::filesystem::path language_model;  // -lm
  std::filesystem::path dictionary;  // -dict
  std::string language_tag;          // e.g. "en-us"
};

// The files of the first language tag in `folder` (by name) that has all three.
std::optional<PocketSphinxFiles> find_pocketsphinx_files(const std::filesystem::path& folder);

// Fails with the speech engine's "backends failed to initialize" when PocketSphinx refuses
// the files.
std::expected<std::unique_ptr<Recognizer>, SttError> open_pocketsphinx_recognizer(
    const PocketSphinxFiles& files);

}  // namespace zuvo::stt_core::engine
