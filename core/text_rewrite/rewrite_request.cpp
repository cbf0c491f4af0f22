#include "core/text_rewrite/rewrite_request.h"

#include <nlohmann/json.hpp>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

using nlohmann::json;

// A key that must be a string when present. Absent or null: `nullopt` in the inner optional.
std::optional<std::optional<std::string>> optional_string(const json& request, const char* key,
                                                          std::size_t limit) {
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::nullopt;
  const auto& s = it->get_ref<const std::string&>();
  if (s.size() > limit) return std::nullopt;
  return std::optional<std::string>(s);
}

// A key that must be a boolean when present; null is malformed.
std::optional<bool> optional_bool(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end()) return false;
  if (!it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

bool bounded_string(const json& value, std::size_t limit) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= limit;
}

// An array of at most 2,048 elements; absent reads as empty, null as malformed.
const json* optional_list(const json& request, const char* key, bool& ok) {
  const auto it = request.find(key);
  ok = true;
  if (it == request.end()) return nullptr;
  if (!it->is_array() || it->size() > kMaxListEntries) {
    ok = false;
    return nullptr;
  }
  return &*it;
}

std::optional<std::vector<WordPair>> read_pairs(const json& request, const char* key) {
  bool ok = false;
  const json* list = optional_list(request, key, ok);
  if (!ok) return std::nullopt;
  std::vector<WordPair> pairs;
  if (list == nullptr) return pairs;
  pairs.reserve(list->size());
  for (const auto& e : *list) {
    if (!e.is_array() || e.size() != 2 || !bounded_string(e[0], kMaxListStringBytes) ||
        !bounded_string(e[1], kMaxListStringBytes)) {
      return std::nullopt;
    }
    pairs.push_back({e[0].get<std::string>(), e[1].get<std::string>()});
  }
  return pairs;
}

std::optional<std::vector<std::string>> read_strings(const json& request, const char* key) {
  bool ok = false;
  const json* list = optional_list(request, key, ok);
  if (!ok) return std::nullopt;
  std::vector<std::string> strings;
  if (list == nullptr) return strings;
  strings.reserve(list->size());
  for (const auto& e : *list) {
    if (!bounded_string(e, kMaxListStringBytes)) return std::nullopt;
    strings.push_back(e.get<std::string>());
  }
  return strings;
}

std::string_view trim_filler(std::string_view s) {
  const auto blank = [](char32_t c) { return is_white_space(c) || is_invisible_format(c); };
  while (!s.empty() && blank(char_at(s, 0).cp)) s.remove_prefix(char_at(s, 0).end);
  while (!s.empty()) {
    const Char c = char_before(s, s.size());
    if (!blank(c.cp)) break;
    s.remove_suffix(s.size() - c.start);
  }
  return s;
}

}  // namespace

std::optional<RewriteRequest> read_rewrite_request(const json& request) {
  if (!request.is_object()) return std::nullopt;
  RewriteRequest r;
  const auto policy = request.find("policy");
  if (policy == request.end() || !policy->is_string() ||
      policy->get_ref<const std::string&>() != "textRewrite") {
    return std::nullopt;
  }
  const auto text = request.find("text");
  if (text == request.end() || !bounded_string(*text, kMaxRequestTextBytes)) return std::nullopt;
  r.text = text->get<std::string>();
  const auto operation = request.find("operation");
  if (operation == request.end() || !operation->is_string()) return std::nullopt;
  r.operation = operation->get<std::string>();

  auto corrections = read_pairs(request, "corrections");
  auto snippets = read_pairs(request, "snippets");
  auto learned = read_pairs(request, "learned");
  if (!corrections || !snippets || !learned) return std::nullopt;
  r.corrections = std::move(*corrections);
  r.learned = std::move(*learned);
  r.snippets.reserve(snippets->size());
  for (auto& p : *snippets) r.snippets.push_back({std::move(p.heard), std::move(p.replacement)});

  auto fillers = read_strings(request, "fillers");
  if (!fillers) return std::nullopt;
  for (const auto& f : *fillers) {
    const std::string_view trimmed = trim_filler(f);
    if (!trimmed.empty()) r.fillers.emplace_back(trimmed);
  }

  const auto remove = optional_bool(request, "removeFillers");
  const auto capitalize = optional_bool(request, "smartCapitalize");
  const auto fuzzy = optional_bool(request, "fuzzyEnabled");
  if (!remove || !capitalize || !fuzzy) return std::nullopt;
  r.remove_fillers = *remove;
  r.smart_capitalize = *capitalize;
  r.fuzzy_enabled = *fuzzy;

  auto date = optional_string(request, "date", kMaxListStringBytes);
  auto time = optional_string(request, "time", kMaxListStringBytes);
  auto clipboard = optional_string(request, "clipboard", kMaxResultBytes);
  if (!date || !time || !clipboard) return std::nullopt;
  r.values = {std::move(*date), std::move(*time), std::move(*clipboard)};
  return r;
}

std::optional<ApplyLanguage> read_apply_language(const json& request) {
  auto language = optional_string(request, "language", kMaxLanguageBytes);
  auto detected = optional_string(request, "detectedLanguage", kMaxLanguageBytes);
  const auto code_switching = optional_bool(request, "codeSwitching");
  if (!language || !detected || !code_switching) return std::nullopt;
  return ApplyLanguage{std::move(*language), std::move(*detected), *code_switching};
}

std::optional<InsertionSpacingRequest> read_insertion_spacing(const json& request) {
  auto context = optional_string(request, "precedingContext", kMaxRequestTextBytes);
  auto last = optional_string(request, "lastInsertion", kMaxRequestTextBytes);
  const auto capitalize = optional_bool(request, "capitalizeAtSentenceStart");
  const auto spacing = optional_bool(request, "smartSpacing");
  if (!context || !last || !capitalize || !spacing) return std::nullopt;
  return InsertionSpacingRequest{std::move(*context), std::move(*last), *capitalize, *spacing};
}

std::optional<WordPair> read_replace_word(const json& request) {
  auto from = optional_string(request, "from", kMaxListStringBytes);
  auto to = optional_string(request, "to", kMaxListStringBytes);
  if (!from || !*from || !to || !*to) return std::nullopt;
  return WordPair{std::move(**from), std::move(**to)};
}

std::optional<std::vector<std::string>> read_terms(const json& request) {
  return read_strings(request, "terms");
}

std::optional<bool> read_server_final(const json& request) {
  return optional_bool(request, "serverFinal");
}

}  // namespace zuvo::core::text_rewrite
