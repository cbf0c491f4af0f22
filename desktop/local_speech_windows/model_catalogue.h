#pragma once
// The on-device speech models that can be installed and run on this PC, read from the speech
// library's model registry and mirror manifest and the engines this PC can run. Reading never
// fails: malformed parts of the inputs skip a model or an artifact, or give a default.
// Pure, thread-safe.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "desktop/local_speech_windows/mirror_file_entry.h"

namespace zuvo::desktop::local_speech_windows {

// Which engines this PC can run, reduced from the library's runtime capabilities.
struct EngineAvailability {
  bool sherpa_onnx = false;
  bool whisper_cpp = false;
  bool transcribe_cpp = false;
};

// One installable model.
struct ModelDescriptor {
  std::optional<double> min_ram_gb;  // the artifact's minRamGB
  std::string id;
  std::string display_name;
  std::string engine;
  std::string family;
  std::vector<std::string> languages;  // empty unless coverage is a list
  std::string language_summary;        // "English", "de", "3 languages", "99 languages", ...
  std::vector<ModelFileEntry> files;
  std::optional<std::string> attribution;
  std::optional<ModelFileEntry> language_id_model;
  double params_m = 0.0;
  std::uint32_t size_mb = 0;
  std::uint32_t ram_mb = 0;
  bool broad_coverage = false;  // a Whisper model with 99-language coverage

  friend bool operator==(const ModelDescriptor&, const ModelDescriptor&) = default;
};

struct CatalogueEntry {
  ModelDescriptor descriptor;
  bool licence_accepted = false;

  friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

// The models of `registry` (`zuvo_stt_spec`) that have a Windows artifact for an available engine
// and files in `mirror_manifest` (`zuvo_stt_mirror_manifest`), in registry order.
std::vector<CatalogueEntry> read_model_catalogue(const nlohmann::json& registry,
                                                 const nlohmann::json& mirror_manifest,
                                                 EngineAvailability engines);

// The catalogue split in two: the models whose licence is accepted, and the ids of the others.
std::vector<ModelDescriptor> usable_models(const nlohmann::json& registry,
                                           const nlohmann::json& mirror_manifest,
                                           EngineAvailability engines);
std::vector<std::string> licence_pending_model_ids(const nlohmann::json& registry,
                                                   const nlohmann::json& mirror_manifest,
                                                   EngineAvailability engines);

// The same splits over a catalogue already read; order kept.
std::vector<ModelDescriptor> split_usable_descriptors(const std::vector<CatalogueEntry>& catalogue);
std::vector<std::string> split_licence_pending_ids(const std::vector<CatalogueEntry>& catalogue);

}  // namespace zuvo::desktop::local_speech_windows
