#include "desktop/my_words_windows/vocabulary.h"

#include <algorithm>
#include <set>

#include "desktop/my_words_windows/word_text.h"

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

constexpr std::size_t kTakeListLimit = 500;
constexpr std::size_t kTermUnits = 64;
constexpr std::size_t kListUnits = 16000;
constexpr std::size_t kRealtimeCorrections = 300;
constexpr std::size_t kCorrectionValueUnits = 256;
constexpr std::size_t kBatchSnippets = 100;
constexpr std::size_t kSnippetValueUnits = 2000;

// Engine limits of the "rules" operation.
constexpr std::size_t kEngineMaxPacks = 128;
constexpr std::size_t kEngineMaxTerms = 8192;
constexpr std::size_t kEngineMaxBytes = 8192;
constexpr std::size_t kEngineMaxPairs = 2048;

// A counter: a non-negative integer, or a non-empty string of ASCII digits.
std::optional<std::string> counter_text(const json& value) {
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return std::to_string(n);
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return text;
  }
  return std::nullopt;
}

// A synced field's value when it is {"state":"value","value":<of the wanted type>}.
const json* field_value(const json& fields, std::string_view name) {
  if (!fields.is_object()) return nullptr;
  const auto it = fields.find(name);
  if (it == fields.end() || !it->is_object()) return nullptr;
  const auto state = it->find("state");
  const auto value = it->find("value");
  if (state == it->end() || *state != "value" || value == it->end()) return nullptr;
  return &*value;
}

std::optional<std::string> string_field(const json& fields, std::string_view name) {
  const json* value = field_value(fields, name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool string_array(const json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  for (const json& item : value) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool string_map(const json& value, std::map<std::string, std::string>& out) {
  if (!value.is_object()) return false;
  for (const auto& [key, item] : value.items()) {
    if (!item.is_string()) return false;
    out.emplace(key, item.get<std::string>());
  }
  return true;
}

json map_json(const std::map<std::string, std::string>& map) {
  json out = json::object();
  for (const auto& [k, v] : map) out[k] = v;
  return out;
}

bool pairs_within_limits(const json& object) {
  if (!object.is_object() || object.size() > kEngineMaxPairs) return false;
  for (const auto& [key, value] : object.items()) {
    if (!value.is_string() || key.size() > kEngineMaxBytes || value.get_ref<const std::string&>().size() > kEngineMaxBytes) {
      return false;
    }
  }
  return true;
}

bool terms_within_limits(const json& terms) {
  if (!terms.is_array() || terms.size() > kEngineMaxTerms) return false;
  return std::all_of(terms.begin(), terms.end(),
                     [](const json& t) { return t.is_string() && t.get_ref<const std::string&>().size() <= kEngineMaxBytes; });
}

json member_or(const json& object, std::string_view key, json fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it == object.end() ? fallback : *it;
}

// U+0000..U+001F, U+007F..U+009F.
bool has_term_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> own_entries_first(const std::map<std::string, std::string>& compiled,
                                                                    const std::map<std::string, std::string>& own) {
  std::vector<std::pair<std::string, std::string>> first;
  std::vector<std::pair<std::string, std::string>> rest;
  for (const auto& pair : compiled) (own.contains(pair.first) ? first : rest).push_back(pair);
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::vector<std::string> first_n(const std::vector<std::string>& list, std::size_t n) {
  return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size()))};
}

}  // namespace

std::optional<VocabularySnapshot> read_vocabulary_snapshot(const json& projection) {
  if (!projection.is_object()) return std::nullopt;
  auto epoch = counter_text(member_or(projection, "collection_epoch", json()));
  const json entities = member_or(projection, "entities", json());
  if (!epoch || !entities.is_array()) return std::nullopt;
  VocabularySnapshot snapshot{std::move(*epoch), {}};
  for (const json& item : entities) {
    if (!item.is_object()) return std::nullopt;
    const json fields = member_or(item, "fields", json::object());
    auto kind = string_field(fields, "kind");
    auto text = string_field(fields, "text");
    if (!kind || !text) continue;
    const json id = member_or(item, "entity", json());
    auto generation = counter_text(member_or(item, "generation", json()));
    const json tombstone = member_or(item, "tombstone", json());
    if (!id.is_string() || !generation || !tombstone.is_boolean()) return std::nullopt;
    VocabularyEntity entity{id.get<std::string>(), std::move(*generation), std::move(*kind), std::move(*text),
                            string_field(fields, "replacement"), tombstone.get<bool>(), true};
    if (const json* enabled = field_value(fields, "enabled"); enabled && enabled->is_boolean()) {
      entity.enabled = enabled->get<bool>();
    }
    snapshot.entities.push_back(std::move(entity));
  }
  return snapshot;
}

const std::vector<BuiltinPack>& builtin_packs() {
  static const std::vector<BuiltinPack> packs{
      {"programming",
       "Programming & Tech",
       "Tech names spelled the way developers write them.",
       {"Swift", "SwiftUI", "Xcode", "Kotlin", "TypeScript", "JavaScript", "Python", "Rust", "Golang", "PostgreSQL",
        "SQLite", "Kubernetes", "Docker", "nginx", "Redis", "GraphQL", "WebSocket", "OAuth"},
       {{"git hub", "GitHub"},
        {"github", "GitHub"},
        {"java script", "JavaScript"},
        {"type script", "TypeScript"},
        {"node js", "Node.js"},
        {"post gres", "Postgres"},
        {"my sequel", "MySQL"},
        {"regex", "regex"},
        {"api", "API"},
        {"json", "JSON"},
        {"url", "URL"},
        {"ui", "UI"}}},
      {"punctuation",
       "Punctuation & Symbols",
       "Say a symbol, get the character.",
       {},
       {{"open paren", "("},
        {"close paren", ")"},
        {"open bracket", "["},
        {"close bracket", "]"},
        {"open brace", "{"},
        {"close brace", "}"},
        {"ampersand", "&"},
        {"at sign", "@"},
        {"hash tag", "#"},
        {"dollar sign", "$"},
        {"percent sign", "%"},
        {"backslash", "\\"},
        {"forward slash", "/"}}},
      {"stt-fixes",
       "Common STT fixes",
       "Frequent speech-to-text mishears, corrected to the intended word.",
       {},
       {{"alot", "a lot"},
        {"wanna", "want to"},
        {"gonna", "going to"},
        {"kinda", "kind of"},
        {"definately", "definitely"},
        {"seperate", "separate"},
        {"their is", "there is"},
        {"should of", "should have"},
        {"could of", "could have"},
        {"would of", "would have"}}},
  };
  return packs;
}

const BuiltinPack* builtin_pack(std::string_view id) {
  for (const BuiltinPack& pack : builtin_packs()) {
    if (pack.id == id) return &pack;
  }
  return nullptr;
}

std::optional<json> text_vocabulary_command(const json& request) {
  if (!request.is_object() || member_or(request, "operation", json()) != "rules") return std::nullopt;
  const json rules = member_or(request, "rules", json::object());
  const json packs = member_or(request, "packs", json::array());
  if (!rules.is_object() || !packs.is_array() || packs.size() > kEngineMaxPacks) return std::nullopt;
  const json own_terms = member_or(rules, "terms", json::array());
  const json own_corrections = member_or(rules, "corrections", json::object());
  const json own_snippets = member_or(rules, "snippets", json::object());
  std::vector<std::string> enabled;
  if (!string_array(member_or(rules, "enabledPacks", json::array()), enabled)) return std::nullopt;
  const json learned = member_or(rules, "learnedCandidates", json::array());
  if (!terms_within_limits(own_terms) || !pairs_within_limits(own_corrections) || !pairs_within_limits(own_snippets) ||
      !learned.is_array() || learned.size() > kEngineMaxPairs) {
    return std::nullopt;
  }

  std::vector<std::string> terms;
  std::set<std::string> seen_terms;
  const auto add_terms = [&](const json& list) {
    for (const json& t : list) {
      if (seen_terms.insert(t.get<std::string>()).second) terms.push_back(t.get<std::string>());
    }
  };
  add_terms(own_terms);
  json corrections = json::object();
  json snippets = json::object();
  json enabled_ids = json::array();
  for (const json& pack : packs) {
    if (!pack.is_object() || !member_or(pack, "id", json()).is_string()) return std::nullopt;
    const json terms_of = member_or(pack, "terms", json::array());
    const json corrections_of = member_or(pack, "corrections", json::object());
    const json snippets_of = member_or(pack, "snippets", json::object());
    if (!terms_within_limits(terms_of) || !pairs_within_limits(corrections_of) || !pairs_within_limits(snippets_of)) {
      return std::nullopt;
    }
    const std::string id = pack["id"];
    if (std::find(enabled.begin(), enabled.end(), id) == enabled.end()) continue;
    enabled_ids.push_back(id);
    add_terms(terms_of);
    corrections.update(corrections_of);
    snippets.update(snippets_of);
  }
  corrections.update(own_corrections);
  snippets.update(own_snippets);
  if (corrections.size() > kEngineMaxPairs || snippets.size() > kEngineMaxPairs) return std::nullopt;
  return json{{"terms", terms},
              {"corrections", corrections},
              {"snippets", snippets},
              {"learned", json::array()},
              {"enabledPackIds", enabled_ids}};
}

std::vector<std::string> enabled_pack_terms(const std::vector<std::string>& enabled_packs) {
  std::vector<std::string> terms;
  for (const BuiltinPack& pack : builtin_packs()) {
    if (std::find(enabled_packs.begin(), enabled_packs.end(), pack.id) == enabled_packs.end()) continue;
    terms.insert(terms.end(), pack.terms.begin(), pack.terms.end());
  }
  return terms;
}

json builtin_pack_json(const BuiltinPack& pack) {
  std::map<std::string, std::string> corrections;
  for (const auto& [spoken, written] : pack.corrections) corrections[std::string(spoken)] = std::string(written);
  json terms = json::array();
  for (const auto term : pack.terms) terms.push_back(std::string(term));
  return json{{"id", std::string(pack.id)}, {"terms", terms}, {"corrections", map_json(corrections)}, {"snippets", json::object()}};
}

AccountWords compile_account_vocabulary(const VocabularySnapshot& snapshot, const VocabularyEngine& engine) {
  AccountWords words;
  std::vector<std::string> enabled_packs;
  for (const VocabularyEntity& e : snapshot.entities) {
    if (e.tombstone || !e.enabled) continue;
    if (e.kind == "pack") {
      enabled_packs.push_back(e.text);
    } else if (e.kind == "term") {
      words.own_terms.push_back(e.text);
    } else if (e.kind == "filler") {
      words.fillers.push_back(e.text);
    } else if ((e.kind == "snippet" || e.kind == "correction") && e.replacement) {
      (e.kind == "snippet" ? words.own_snippets : words.own_corrections)[e.text] = *e.replacement;
    }
  }
  words.pack_terms = enabled_pack_terms(enabled_packs);

  json packs = json::array();
  for (const BuiltinPack& pack : builtin_packs()) packs.push_back(builtin_pack_json(pack));
  const json request{{"operation", "rules"},
                     {"rules",
                      {{"terms", words.own_terms},
                       {"corrections", map_json(words.own_corrections)},
                       {"snippets", map_json(words.own_snippets)},
                       {"enabledPacks", enabled_packs}}},
                     {"packs", packs}};
  const std::optional<json> answer = engine ? engine(request) : std::nullopt;
  if (!answer) {
    AccountWords refused;
    refused.own_terms = std::move(words.own_terms);
    refused.pack_terms = std::move(words.pack_terms);
    return refused;
  }
  if (!string_array(member_or(*answer, "terms", json()), words.compiled_terms)) words.compiled_terms.clear();
  if (!string_map(member_or(*answer, "corrections", json()), words.compiled_corrections)) words.compiled_corrections.clear();
  if (!string_map(member_or(*answer, "snippets", json()), words.compiled_snippets)) words.compiled_snippets.clear();
  words.compiled = true;
  return words;
}

std::string account_words_summary(const AccountWords& words) {
  return "terms=" + std::to_string(words.compiled_terms.size()) +
         " replacements=" + std::to_string(words.compiled_corrections.size()) +
         " snippets=" + std::to_string(words.compiled_snippets.size()) +
         " fillers=" + std::to_string(words.fillers.size());
}

std::vector<std::string> merge_take_terms(const std::vector<std::string>& caller, const std::vector<std::string>& own,
                                          const std::vector<std::string>& pack) {
  const auto usable = [](std::string_view term) {
    return !term.empty() && utf16_units(term) <= kTermUnits && !has_term_control(term);
  };
  std::map<std::string, std::string> own_spelling;
  for (const std::string& term : own) {
    const std::string_view trimmed = trim_text(term);
    if (usable(trimmed)) own_spelling.emplace(nfc_text(trimmed), std::string(trimmed));
  }
  std::vector<std::string> out;
  std::set<std::string> taken;
  std::size_t units = 0;
  bool full = false;
  const auto take = [&](const std::vector<std::string>& list, bool from_caller) {
    for (const std::string& term : list) {
      if (full) return;
      std::string text(trim_text(term));
      if (!usable(text)) continue;
      std::string key = nfc_text(text);
      if (from_caller) {
        if (auto it = own_spelling.find(key); it != own_spelling.end()) text = it->second;
      }
      if (taken.contains(key)) continue;
      const std::size_t n = utf16_units(text);
      if (out.size() + 1 > kTakeListLimit || units + n > kListUnits) {
        full = true;
        return;
      }
      taken.insert(std::move(key));
      units += n;
      out.push_back(std::move(text));
    }
  };
  take(caller, true);
  take(own, false);
  take(pack, false);
  return out;
}

std::vector<std::string> take_context_terms(const AccountWords& words, const std::vector<std::string>& caller_terms) {
  return merge_take_terms(caller_terms, first_n(words.own_terms, kTakeListLimit), first_n(words.pack_terms, kTakeListLimit));
}

std::optional<json> take_cleanup_corrections(const AccountWords& words) {
  if (!words.compiled) return std::nullopt;
  json entries = json::array();
  std::set<std::string> keys;
  std::size_t units = 0;
  for (const auto& [key, value] : words.compiled_corrections) {
    const std::string trimmed(trim_text(key));
    const std::size_t key_units = utf16_units(trimmed);
    const std::size_t value_units = utf16_units(value);
    if (key_units < 1 || key_units > kTermUnits || value_units > kCorrectionValueUnits || has_control_char(trimmed) ||
        has_control_char(value) || keys.contains(trimmed)) {
      continue;
    }
    if (entries.size() == kRealtimeCorrections || units + key_units + value_units > kListUnits) break;
    units += key_units + value_units;
    keys.insert(trimmed);
    entries.push_back(json{{"k", trimmed}, {"v", value}});
  }
  return json{{"corrections", entries}};
}

json vocabulary_pair_list(const std::vector<std::pair<std::string, std::string>>& pairs, std::size_t max_entries,
                          std::size_t max_value_units, bool allow_line_breaks) {
  json entries = json::array();
  std::set<std::string> keys;
  std::size_t units = 0;
  for (const auto& [key, value] : pairs) {
    if (entries.size() >= max_entries) break;
    const std::string trimmed(trim_text(key));
    const std::size_t key_units = utf16_units(trimmed);
    const std::size_t value_units = utf16_units(value);
    if (trimmed.empty() || key_units > kTermUnits || has_control_char(trimmed) || value_units > max_value_units ||
        has_control_char(value, allow_line_breaks) || keys.contains(trimmed)) {
      continue;
    }
    if (units + key_units + value_units > kListUnits) break;
    units += key_units + value_units;
    keys.insert(trimmed);
    entries.push_back(json{{"k", trimmed}, {"v", value}});
  }
  return entries;
}

std::string batch_vocabulary_text(const AccountWords& words, const std::vector<std::string>& terms) {
  const json corrections = vocabulary_pair_list(own_entries_first(words.compiled_corrections, words.own_corrections),
                                                kRealtimeCorrections, kCorrectionValueUnits, false);
  const json snippets = vocabulary_pair_list(own_entries_first(words.compiled_snippets, words.own_snippets),
                                             kBatchSnippets, kSnippetValueUnits, true);
  return json{{"corrections", corrections}, {"snippets", snippets}, {"terms", terms}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace zuvo::desktop::my_words_windows
