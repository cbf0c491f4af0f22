#pragma once
// The user's language selection for local dictation: whether it means automatic choice, which
// languages a model covers, and the language parameter the engine is loaded and run with.
// Pure, thread-safe; every lookup in the router's answer tolerates missing keys and wrong types.

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

#include "desktop/local_speech_windows/model_catalogue.h"

namespace zuvo::desktop::local_speech_windows {

// True when the selection, trimmed, is empty or "auto" in any ASCII case.
bool is_auto_language(std::string_view selection);

// True when the model lists no languages, or one of its codes equals the tag's primary part
// (before the first "_" or "-") ignoring ASCII case: pt_BR is covered by "PT".
bool model_supports_language(const ModelDescriptor& model, std::string_view language_tag);

// The language parameter for `model`: a text or an array of texts. An explicit selection passes
// through (a JSON array when it parses as one, else the trimmed text); an automatic one takes
// the router's parameter for this model, else falls back on the model's languages, else on the
// system languages' primary codes, else "auto".
nlohmann::json language_param_for_model(std::string_view selection,
                                        const nlohmann::json& router_answer,
                                        const ModelDescriptor& model,
                                        std::span<const std::string> system_languages);

}  // namespace zuvo::desktop::local_speech_windows
