#include "desktop/local_speech_windows/language_selection.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/utf.h"
#include "desktop/local_speech_windows/white_space.h"

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string_view primary_part(std::string_view tag) {
  return trim_white_space(tag.substr(0, tag.find_first_of("_-")));
}

// The `languageParam` of `choice` when `choice` names `model_id`.
const Json* param_for(const Json* choice, const std::string& model_id) {
  if (choice == nullptr) return nullptr;
  const Json* id = member(*choice, "modelId");
  if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>() != model_id) {
    return nullptr;
  }
  const Json* param = member(*choice, "languageParam");
  return param != nullptr && param->is_object() ? param : nullptr;
}

std::optional<Json> read_param(const Json& param) {
  const Json* type = member(param, "type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  if (*type == "constrained") {
    if (const Json* codes = member(param, "codes"); codes && codes->is_array()) return *codes;
  } else if (*type == "forced") {
    if (const Json* code = member(param, "code"); code && code->is_string()) return *code;
  }
  return std::nullopt;
}

Json fallback_param(const ModelDescriptor& model, std::span<const std::string> system_languages) {
  if (model.languages.size() == 1) return model.languages[0];
  if (model.languages.size() > 1) return "auto";
  std::vector<std::string> codes;
  for (const auto& tag : system_languages) {
    auto part = primary_part(tag);
    if (part.empty()) continue;
    auto code = base::ascii_lower(part);
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
      codes.push_back(std::move(code));
  }
  if (codes.empty()) return "auto";
  if (codes.size() == 1) return codes[0];
  return codes;
}

}  // namespace

bool is_auto_language(std::string_view selection) {
  auto trimmed = trim_white_space(selection);
  return trimmed.empty() || base::ascii_iequals(trimmed, "auto");
}

bool model_supports_language(const ModelDescriptor& model, std::string_view language_tag) {
  if (model.languages.empty()) return true;
  auto part = primary_part(language_tag);
  return std::any_of(model.languages.begin(), model.languages.end(),
                     [&](const std::string& code) { return base::ascii_iequals(code, part); });
}

Json language_param_for_model(std::string_view selection, const Json& router_answer,
                              const ModelDescriptor& model,
                              std::span<const std::string> system_languages) {
  auto trimmed = trim_white_space(selection);
  if (!is_auto_language(trimmed)) {
    if (trimmed.starts_with('[')) {
      Json parsed = Json::parse(trimmed, nullptr, /*allow_exceptions=*/false);
      if (parsed.is_array()) return parsed;
    }
    return std::string(trimmed);
  }
  const Json* param = param_for(member(router_answer, "activeChoice"), model.id);
  if (param == nullptr) param = param_for(member(router_answer, "primary"), model.id);
  if (param != nullptr) {
    if (auto read = read_param(*param)) return *read;
  }
  return fallback_param(model, system_languages);
}

}  // namespace zuvo::desktop::local_speech_windows
