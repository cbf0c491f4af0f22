#pragma once
// The hub's side of the speech library's model router: the request it sends and the ranked model
// ids it reads back. Pure, thread-safe.

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::desktop::local_speech_windows {

// {selection, platform "windows", ramGB, installedModels null, options {systemLanguages}}. The
// selection is trimmed and "auto" when automatic; the system languages go along only then;
// `ram_gb` becomes null when it is not finite.
nlohmann::json route_request_json(std::string_view selection, double ram_gb,
                                  std::span<const std::string> system_languages);

// `primary`.`modelId` first, then the texts of `ranked`, each id once.
std::vector<std::string> ranked_model_ids(const nlohmann::json& router_answer);

}  // namespace zuvo::desktop::local_speech_windows
