#include "core/dictation/cleanup/cleanup_prompt.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "core/dictation/cleanup/blanks.h"

namespace zuvo::core::dictation::cleanup {
namespace {

constexpr std::pair<std::string_view, std::string_view> kLanguageNames[] = {
    {"en", "English"},   {"de", "German"},     {"fr", "French"},     {"es", "Spanish"},
    {"it", "Italian"},   {"pt", "Portuguese"}, {"nl", "Dutch"},      {"sv", "Swedish"},
    {"da", "Danish"},    {"no", "Norwegian"},  {"nb", "Norwegian"},  {"fi", "Finnish"},
    {"pl", "Polish"},    {"cs", "Czech"},      {"sk", "Slovak"},     {"hu", "Hungarian"},
    {"ro", "Romanian"},  {"bg", "Bulgarian"},  {"el", "Greek"},      {"tr", "Turkish"},
    {"ru", "Russian"},   {"uk", "Ukrainian"},  {"ar", "Arabic"},     {"he", "Hebrew"},
    {"hi", "Hindi"},     {"ne", "Nepali"},     {"bn", "Bengali"},    {"ur", "Urdu"},
    {"ja", "Japanese"},  {"ko", "Korean"},     {"zh", "Chinese"},    {"vi", "Vietnamese"},
    {"th", "Thai"},      {"id", "Indonesian"}, {"ms", "Malay"},      {"hr", "Croatian"},
    {"sl", "Slovenian"}, {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"et", "Estonian"},
    {"ca", "Catalan"},
};

// A JSON string literal; invalid UTF-8 is replaced rather than refused, since the transcript
// must always go out.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string language_value(std::string_view language) {
  std::vector<std::string_view> names;
  std::size_t i = 0;
  while (i <= language.size()) {
    const std::size_t stop = language.find_first_of(" \t\r\n\",[]", i);
    const std::size_t end = stop == std::string_view::npos ? language.size() : stop;
    const std::string_view piece = trim_blanks(language.substr(i, end - i));
    if (!piece.empty()) {
      if (auto name = cleanup_language_name(piece);
          name && std::find(names.begin(), names.end(), *name) == names.end()) {
        names.push_back(*name);
      }
    }
    i = end + 1;
  }
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
    out += names[k];
  }
  return out;
}

}  // namespace

std::optional<std::string_view> cleanup_language_name(std::string_view tag) {
  const std::string primary = base::ascii_lower(tag.substr(0, tag.find_first_of("-_")));
  for (const auto& [code, name] : kLanguageNames) {
    if (code == primary) return name;
  }
  return std::nullopt;
}

std::string build_cleanup_user_message(std::string_view transcript, const LocalCleanupOptions& options,
                                       const std::vector<std::string>& terms) {
  std::vector<std::string> members;
  if (const std::string language = language_value(options.language); !language.empty()) {
    members.push_back("\"language\":" + json_string(language));
  }
  if (options.destination &&
      (*options.destination == "chat" || *options.destination == "email" || *options.destination == "document")) {
    members.push_back("\"destination\":" + json_string(*options.destination));
  }
  if (options.list_marker) members.push_back("\"list_marker\":" + json_string(*options.list_marker));
  if (!terms.empty()) {
    std::string list = "\"terms\":[";
    for (std::size_t k = 0; k < terms.size(); ++k) list += (k > 0 ? "," : "") + json_string(terms[k]);
    members.push_back(list + "]");
  }
  members.push_back("\"transcript\":" + json_string(trim_blanks(transcript)));
  std::string out = "{";
  for (std::size_t k = 0; k < members.size(); ++k) out += (k > 0 ? "," : "") + members[k];
  return out + "}";
}

std::size_t dominant_script_class(const std::array<std::size_t, 5>& counts) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < counts.size(); ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return best;
}

}  // namespace zuvo::core::dictation::cleanup
