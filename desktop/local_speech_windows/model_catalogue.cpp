#include "desktop/local_speech_windows/model_catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kLanguageIdKey = "lang-id-voxlingua107-ecapa";
constexpr std::string_view kAcceptedLicence = "LicenseRef-NVIDIA-Open-Model-License";

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<double> float_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// Sizes in megabytes: integers or floats, cut towards zero into 0 ... 2^32 - 1.
std::uint32_t megabytes_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (value->is_number_unsigned()) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), kMax));
  }
  if (value->is_number_integer()) {
    auto v = value->get<std::int64_t>();
    return v <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(v, kMax));
  }
  double v = std::trunc(value->get<double>());
  if (!(v > 0)) return 0;
  return v >= static_cast<double>(kMax) ? kMax : static_cast<std::uint32_t>(v);
}

bool engine_available(std::string_view engine, EngineAvailability engines) {
  if (engine == "sherpa-onnx") return engines.sherpa_onnx;
  if (engine == "whisper.cpp") return engines.whisper_cpp;
  if (engine == "transcribe.cpp") return engines.transcribe_cpp;
  return false;
}

std::vector<ModelFileEntry> file_entries(const Json* files) {
  std::vector<ModelFileEntry> out;
  if (files == nullptr || !files->is_array()) return out;
  for (const auto& file : *files) {
    if (auto entry = read_mirror_file_entry(file)) out.push_back(std::move(*entry));
  }
  return out;
}

// The files of the first Windows mirror entry of `id` that serves `engine`; empty when that
// entry has none (a later entry does not stand in for it).
std::vector<ModelFileEntry> mirror_files(const Json& mirror, const std::string& id,
                                         const std::string& engine) {
  const Json* entries = member(mirror, "entries");
  if (entries == nullptr || !entries->is_array()) return {};
  for (const auto& entry : *entries) {
    if (text_member(entry, "modelId") != id || text_member(entry, "platform") != "windows")
      continue;
    auto engine_id = text_member(entry, "engineId");
    if (engine_id && *engine_id != engine) continue;
    return file_entries(member(entry, "files"));
  }
  return {};
}

struct ChosenArtifact {
  const Json* artifact;
  std::string engine;
  std::vector<ModelFileEntry> files;
};

std::optional<ChosenArtifact> choose_artifact(const Json& model, const std::string& id,
                                              const Json& mirror, EngineAvailability engines) {
  const Json* artifacts = member(model, "artifacts");
  if (artifacts == nullptr || !artifacts->is_array()) return std::nullopt;
  for (const auto& artifact : *artifacts) {
    auto engine = text_member(artifact, "engine");
    if (!engine || text_member(artifact, "platform") != "windows") continue;
    auto status = text_member(artifact, "status");
    if (status != "optional" && status != "recommended") continue;
    if (const Json* gate = member(artifact, "gate"); gate != nullptr && !gate->is_null()) continue;
    if (!engine_available(*engine, engines)) continue;
    auto files = mirror_files(mirror, id, *engine);
    if (files.empty()) continue;
    return ChosenArtifact{&artifact, std::move(*engine), std::move(files)};
  }
  return std::nullopt;
}

std::string language_summary(const std::vector<std::string>& languages) {
  if (languages.empty()) return "Many languages";
  if (languages.size() == 1) return languages[0] == "en" ? "English" : languages[0];
  return fmt::format("{} languages", languages.size());
}

bool licence_accepted(const Json& model, const std::string& id) {
  const Json* licence = member(model, "license");
  if (licence == nullptr || !licence->is_object()) return true;
  const Json* review = member(*licence, "reviewRequired");
  if (review == nullptr || !review->is_boolean() || !review->get<bool>()) return true;
  return id == kAcceptedLicence || text_member(*licence, "spdx") == kAcceptedLicence;
}

std::optional<CatalogueEntry> read_model(const Json& model, const Json& mirror,
                                         EngineAvailability engines) {
  auto id = text_member(model, "id");
  if (!id || text_member(model, "lane") == "preview") return std::nullopt;
  auto chosen = choose_artifact(model, *id, mirror, engines);
  if (!chosen) return std::nullopt;

  CatalogueEntry out;
  ModelDescriptor& d = out.descriptor;
  d.min_ram_gb = float_member(*chosen->artifact, "minRamGB");
  d.id = *id;
  d.display_name = text_member(model, "displayName").value_or(*id);
  d.engine = chosen->engine;
  d.family = text_member(model, "family").value_or("");

  const std::string coverage = text_member(model, "coverage").value_or("list");
  if (coverage == "list") {
    if (const Json* languages = member(model, "languages"); languages && languages->is_array()) {
      for (const auto& code : *languages) {
        if (code.is_string()) d.languages.push_back(code.get<std::string>());
      }
    }
    d.language_summary = language_summary(d.languages);
  } else {
    d.language_summary = coverage == "whisper99" ? "99 languages" : "Many languages";
  }

  d.files = std::move(chosen->files);
  if (const Json* licence = member(model, "license"); licence && licence->is_object()) {
    const Json* required = member(*licence, "attributionRequired");
    if (required && required->is_boolean() && required->get<bool>()) {
      d.attribution = text_member(*licence, "attribution");
    }
  }
  if (d.engine == "transcribe.cpp" && d.languages.size() != 1) {
    if (const Json* aux = member(mirror, "auxiliary")) {
      if (const Json* lang_id = member(*aux, kLanguageIdKey)) {
        d.language_id_model = read_mirror_file_entry(*lang_id);
      }
    }
  }
  d.params_m = float_member(model, "paramsM").value_or(0.0);
  d.size_mb = megabytes_member(*chosen->artifact, "sizeMB");
  d.ram_mb = megabytes_member(*chosen->artifact, "ramMB");
  d.broad_coverage = d.family == "whisper" && coverage == "whisper99";
  out.licence_accepted = licence_accepted(model, *id);
  return out;
}

}  // namespace

std::vector<CatalogueEntry> read_model_catalogue(const Json& registry, const Json& mirror_manifest,
                                                 EngineAvailability engines) {
  const Json* models = registry.is_array() ? &registry : member(registry, "models");
  std::vector<CatalogueEntry> out;
  if (models == nullptr || !models->is_array()) return out;
  for (const auto& model : *models) {
    if (auto entry = read_model(model, mirror_manifest, engines)) out.push_back(std::move(*entry));
  }
  return out;
}

std::vector<ModelDescriptor> split_usable_descriptors(
    const std::vector<CatalogueEntry>& catalogue) {
  std::vector<ModelDescriptor> out;
  for (const auto& entry : catalogue) {
    if (entry.licence_accepted) out.push_back(entry.descriptor);
  }
  return out;
}

std::vector<std::string> split_licence_pending_ids(const std::vector<CatalogueEntry>& catalogue) {
  std::vector<std::string> out;
  for (const auto& entry : catalogue) {
    if (!entry.licence_accepted) out.push_back(entry.descriptor.id);
  }
  return out;
}

std::vector<ModelDescriptor> usable_models(const Json& registry, const Json& mirror_manifest,
                                           EngineAvailability engines) {
  return split_usable_descriptors(read_model_catalogue(registry, mirror_manifest, engines));
}

std::vector<std::string> licence_pending_model_ids(const Json& registry,
                                                   const Json& mirror_manifest,
                                                   EngineAvailability engines) {
  return split_licence_pending_ids(read_model_catalogue(registry, mirror_manifest, engines));
}

}  // namespace zuvo::desktop::local_speech_windows
