#include "hub/dictation/my_words/rewrite_with_words.h"

#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "core/text_rewrite/text_rewrite.h"
#include "desktop/my_words_windows/word_text.h"

namespace zuvo::hub::dictation::my_words {
namespace {

using nlohmann::json;

// The engine reads `corrections` and `snippets` as lists of [text, replacement] pairs; an object
// would be refused and every rewrite would give nothing.
json map_json(const std::map<std::string, std::string>& map) {
  json out = json::array();
  for (const auto& [k, v] : map) out.push_back(json::array({k, v}));
  return out;
}

std::optional<bool> bool_member(const json& answer, std::string_view key) {
  const auto it = answer.find(key);
  if (it == answer.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::string> text_member(const json& answer) {
  const auto it = answer.find("text");
  if (it == answer.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

json words_rewrite_request(const AccountWords& words, std::string_view text, std::string_view language,
                           bool remove_fillers, const ClockContext& clock) {
  const std::string_view lang = desktop::my_words_windows::trim_text(language);
  json request{{"policy", "textRewrite"},
               {"operation", "apply"},
               {"text", text},
               {"corrections", map_json(words.compiled_corrections)},
               {"snippets", map_json(words.compiled_snippets)},
               {"fillers", words.fillers},
               {"removeFillers", remove_fillers},
               {"smartCapitalize", false},
               {"fuzzyEnabled", false},
               {"codeSwitching", lang.find_first_of(" +,[") != std::string_view::npos},
               {"date", clock.date},
               {"time", clock.time}};
  if (!lang.empty() && !base::ascii_iequals(lang, "auto")) request["language"] = lang;
  return request;
}

std::optional<std::string> rewrite_with_words(const AccountWords& words, std::string_view text, std::string_view language,
                                              bool remove_fillers, const ClockContext& clock) {
  const auto answer = core::text_rewrite::run_text_rewrite(words_rewrite_request(words, text, language, remove_fillers, clock));
  if (!answer || !answer->is_object()) return std::nullopt;
  if (bool_member(*answer, "needsClipboard") == true) return std::nullopt;
  return text_member(*answer);
}

std::optional<std::string> prepare_online_text(const AccountWords& words, std::string_view text, const ClockContext& clock) {
  json request{{"policy", "textRewrite"},
               {"operation", "prepareOnlineSource"},
               {"text", text},
               {"corrections", map_json(words.compiled_corrections)},
               {"snippets", map_json(words.compiled_snippets)},
               {"serverFinal", true}};
  auto answer = core::text_rewrite::run_text_rewrite(request);
  if (!answer || !answer->is_object()) return std::nullopt;
  auto needs_clock = bool_member(*answer, "needsClock");
  auto needs_clipboard = bool_member(*answer, "needsClipboard");
  if (!needs_clock || !needs_clipboard) return std::nullopt;
  if (*needs_clock) {
    if (*needs_clipboard) return std::nullopt;
    request["date"] = clock.date;
    request["time"] = clock.time;
    answer = core::text_rewrite::run_text_rewrite(request);
    if (!answer || !answer->is_object()) return std::nullopt;
  } else if (*needs_clipboard) {
    return std::nullopt;
  }
  if (bool_member(*answer, "needsClock") != false || bool_member(*answer, "needsClipboard") != false) return std::nullopt;
  return text_member(*answer);
}

}  // namespace zuvo::hub::dictation::my_words
