#pragma once
// The model registry: the speech models this library knows, from the models document compiled
// into it. Only the facts installation needs are typed here (id, licence, artifacts).
// registry_models() is built once per process on first use; thread-safe, read-only afterwards.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::stt_core::registry {

struct ModelLicense {
  std::string spdx;
  bool review_required = false;
};

struct ModelArtifact {
  std::string platform;
  std::string engine;
  std::optional<std::string> variant;  // file or package name
  std::optional<std::string> sha256;   // absent: fill when mirrored
  std::string status;                  // "recommended", "optional", "gated" or "experimental"
};

struct ModelRecord {
  std::string id;
  ModelLicense license;
  std::vector<ModelArtifact> artifacts;
};

// The built-in models document, byte for byte.
std::string_view models_document_text();

// Reads a models document ({"models": [...]} or a bare array). Records without a text id are
// skipped; members of the wrong type read as their defaults. Fails only on invalid JSON.
std::expected<std::vector<ModelRecord>, std::string> read_model_registry(std::string_view text);

// The records of the built-in document, in its order.
const std::vector<ModelRecord>& registry_models();

// The record with exactly this id, or null.
const ModelRecord* find_model(const std::vector<ModelRecord>& models, std::string_view id);

}  // namespace zuvo::stt_core::registry
