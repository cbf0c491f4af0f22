#include "desktop/local_speech_windows/route_request.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "desktop/local_speech_windows/language_selection.h"
#include "desktop/local_speech_windows/white_space.h"

namespace zuvo::desktop::local_speech_windows {

using Json = nlohmann::json;

Json route_request_json(std::string_view selection, double ram_gb,
                        std::span<const std::string> system_languages) {
  const bool automatic = is_auto_language(selection);
  Json languages = Json::array();
  if (automatic) {
    for (const auto& tag : system_languages) languages.push_back(tag);
  }
  return Json{
      {"selection", automatic ? std::string("auto") : std::string(trim_white_space(selection))},
      {"platform", "windows"},
      {"ramGB", std::isfinite(ram_gb) ? Json(ram_gb) : Json(nullptr)},
      {"installedModels", nullptr},
      {"options", {{"systemLanguages", std::move(languages)}}},
  };
}

std::vector<std::string> ranked_model_ids(const Json& router_answer) {
  std::vector<std::string> ids;
  auto add = [&](const Json& id) {
    if (!id.is_string()) return;
    const auto& text = id.get_ref<const std::string&>();
    if (std::find(ids.begin(), ids.end(), text) == ids.end()) ids.push_back(text);
  };
  if (!router_answer.is_object()) return ids;
  if (auto primary = router_answer.find("primary");
      primary != router_answer.end() && primary->is_object()) {
    if (auto id = primary->find("modelId"); id != primary->end()) add(*id);
  }
  if (auto ranked = router_answer.find("ranked");
      ranked != router_answer.end() && ranked->is_array()) {
    for (const auto& id : *ranked) add(id);
  }
  return ids;
}

}  // namespace zuvo::desktop::local_speech_windows
