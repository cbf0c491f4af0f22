#include "core/text_rewrite/text_rewrite.h"

#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "core/text_rewrite/filler_words.h"
#include "core/text_rewrite/rewrite_request.h"
#include "core/text_rewrite/sentence_cleanup.h"
#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

using nlohmann::json;
using Answer = std::optional<json>;

bool fits(std::string_view text) { return text.size() <= kMaxResultBytes; }

Answer text_answer(std::string_view text) {
  if (!fits(text)) return std::nullopt;
  return json{{"text", text}, {"needsClipboard", false}};
}

Answer local_answer(const base::Result<LocalExpansion>& e) {
  if (!e || !fits(e->text)) return std::nullopt;
  return json{{"text", e->text}, {"needsClipboard", e->needs_clipboard}};
}

Answer online_answer(const base::Result<OnlineExpansion>& e) {
  if (!e || !fits(e->text)) return std::nullopt;
  return json{
      {"text", e->text}, {"needsClipboard", e->needs_clipboard}, {"needsClock", e->needs_clock}};
}

Answer result_answer(const base::Result<std::string>& r) {
  if (!r) return std::nullopt;
  return text_answer(*r);
}

// A language tag is English when its primary subtag is "en" in any letter case.
bool is_english_tag(std::string_view tag) {
  const std::size_t cut = tag.find_first_of("-_");
  return base::ascii_iequals(tag.substr(0, cut), "en");
}

bool bracketed_list_has_english(std::string_view list) {
  const auto tag_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  for (std::size_t i = 0; i < list.size();) {
    if (!tag_char(list[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < list.size() && tag_char(list[end])) ++end;
    if (is_english_tag(list.substr(i, end - i))) return true;
    i = end;
  }
  return false;
}

struct LanguageReading {
  bool english = false;
  bool ambiguous_fillers = false;
};

LanguageReading read_language(const ApplyLanguage& l) {
  LanguageReading r;
  r.english = !l.code_switching && l.language && is_english_tag(*l.language);
  const bool detected =
      !l.code_switching && l.detected_language && is_english_tag(*l.detected_language);
  if (r.english) {
    r.ambiguous_fillers = true;
    return r;
  }
  const std::string_view lang = l.language ? trim_white_space(*l.language) : std::string_view();
  if (lang.empty() || base::ascii_iequals(lang, "auto") ||
      (lang.starts_with('[') && bracketed_list_has_english(lang))) {
    r.ambiguous_fillers = detected;
  }
  return r;
}

Answer run_apply(const RewriteRequest& r, const json& request) {
  if (const auto body = match_snippet(r.text, r.snippets, false)) {
    return local_answer(expand_placeholders_local(*body, r.values));
  }
  const auto language = read_apply_language(request);
  if (!language) return std::nullopt;
  const LanguageReading reading = read_language(*language);
  std::string text = r.text;
  if (r.remove_fillers) {
    auto removed = remove_fillers(text, filler_list_for_take(r.fillers, reading.ambiguous_fillers));
    if (!removed) return std::nullopt;
    text = std::move(*removed);
    if (reading.english) text = strip_trailing_phantom(text);
  }
  auto corrected = apply_corrections(text, r.corrections, false);
  if (!corrected) return std::nullopt;
  text = std::move(*corrected);
  if (r.fuzzy_enabled) {
    auto fuzzy = fuzzy_learned_replace(text, r.learned);
    if (!fuzzy) return std::nullopt;
    text = std::move(*fuzzy);
  }
  if (r.smart_capitalize) {
    auto capitalised = capitalize_first(text);
    if (!capitalised) return std::nullopt;
    text = std::move(*capitalised);
  }
  return text_answer(text);
}

Answer run_prepare_online_source(const RewriteRequest& r, const json& request) {
  const auto server_final = read_server_final(request);
  if (!server_final) return std::nullopt;
  if (const auto body = match_snippet(r.text, r.snippets, true)) {
    return online_answer(expand_snippet_online(r.text, *body, r.values));
  }
  auto corrected = apply_corrections(r.text, r.corrections, *server_final);
  if (!corrected) return std::nullopt;
  std::string text = std::move(*corrected);
  if (!*server_final) text = collapse_spaces(strip_trailing_phantom(text));
  if (!text.empty()) {
    if (const auto body = match_snippet(text, r.snippets, true)) {
      return online_answer(expand_snippet_online(r.text, *body, r.values));
    }
  }
  if (!fits(text)) return std::nullopt;
  return json{{"text", text}, {"needsClipboard", false}, {"needsClock", false}};
}

}  // namespace

bool contains_no_space_script(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    const char32_t cp = c.cp;
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3040 && cp <= 0x30FF) ||
        (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
        (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
        (cp >= 0x20000 && cp <= 0x2FA1F)) {
      return true;
    }
    i = c.end;
  }
  return false;
}

std::optional<json> run_text_rewrite(const json& request, const TermSwap& term_swap) {
  const auto read = read_rewrite_request(request);
  if (!read) return std::nullopt;
  const RewriteRequest& r = *read;
  const std::string& op = r.operation;

  if (op == "apply") return run_apply(r, request);
  if (op == "prepareOnlineSource") return run_prepare_online_source(r, request);
  if (op == "insertionSpacing") {
    const auto spacing = read_insertion_spacing(request);
    if (!spacing) return std::nullopt;
    return result_answer(fit_insertion(r.text, *spacing));
  }
  if (op == "fuzzy") return result_answer(fuzzy_learned_replace(r.text, r.learned));
  if (op == "expand") return local_answer(expand_placeholders_local(r.text, r.values));
  if (op == "replaceWord") {
    const auto pair = read_replace_word(request);
    if (!pair) return std::nullopt;
    return result_answer(replace_whole_word(r.text, pair->heard, pair->replacement, false));
  }
  if (op == "contextSwap") {
    const auto terms = read_terms(request);
    if (!terms || !term_swap) return std::nullopt;
    return text_answer(term_swap(r.text, *terms));
  }
  if (op == "removeFillers") return result_answer(remove_fillers(r.text, r.fillers));
  if (op == "collapseSpaces") return text_answer(collapse_spaces(r.text));
  if (op == "capitalizeFirst") return result_answer(capitalize_first(r.text));
  if (op == "stripTrailingPhantom") return text_answer(strip_trailing_phantom(r.text));
  if (op == "containsNoSpaceScript") return json{{"value", contains_no_space_script(r.text)}};
  return std::nullopt;
}

}  // namespace zuvo::core::text_rewrite
