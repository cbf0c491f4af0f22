#include "stt-core/registry/model_registry.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace zuvo::stt_core::registry {
namespace {

using Json = nlohmann::json;

std::string text_or(const Json& object, const char* key, std::string fallback = {}) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

ModelRecord read_record(const Json& model) {
  ModelRecord record{text_or(model, "id"), {}, {}};
  if (const auto license = model.find("license"); license != model.end() && license->is_object()) {
    record.license.spdx = text_or(*license, "spdx");
    const auto review = license->find("reviewRequired");
    record.license.review_required = review != license->end() && review->is_boolean() && review->get<bool>();
  }
  if (const auto artifacts = model.find("artifacts"); artifacts != model.end() && artifacts->is_array()) {
    for (const auto& a : *artifacts) {
      if (!a.is_object()) continue;
      record.artifacts.push_back({text_or(a, "platform"), text_or(a, "engine"), optional_text(a, "variant"),
                                  optional_text(a, "sha256"), text_or(a, "status")});
    }
  }
  return record;
}

}  // namespace

std::expected<std::vector<ModelRecord>, std::string> read_model_registry(std::string_view text) {
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) return std::unexpected("the models document is not valid JSON");
  const Json* list = &document;
  if (document.is_object()) {
    const auto models = document.find("models");
    if (models == document.end()) return std::vector<ModelRecord>{};
    list = &*models;
  }
  std::vector<ModelRecord> records;
  if (!list->is_array()) return records;
  for (const auto& model : *list) {
    if (!model.is_object() || !model.contains("id") || !model["id"].is_string()) continue;
    records.push_back(read_record(model));
  }
  return records;
}

const std::vector<ModelRecord>& registry_models() {
  static const std::vector<ModelRecord> models = [] {
    auto read = read_model_registry(models_document_text());
    // The document is part of the build; a broken one is a build fault, not a runtime state.
    if (!read) std::abort();
    return std::move(*read);
  }();
  return models;
}

const ModelRecord* find_model(const std::vector<ModelRecord>& models, std::string_view id) {
  for (const auto& model : models) {
    if (model.id == id) return &model;
  }
  return nullptr;
}

}  // namespace zuvo::stt_core::registry
