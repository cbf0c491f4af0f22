#include "desktop/my_words_windows/vocabulary_writes.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/digest.h"
#include "base/utf.h"
#include "desktop/my_words_windows/word_text.h"

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxEntryBytes = 65536;
constexpr std::size_t kMaxLearnedPairs = 128;
constexpr std::string_view kArrow = "\xE2\x86\x92";  // U+2192

const VocabularyEntity* entity_with_id(const VocabularySnapshot& snapshot, std::string_view id) {
  for (const VocabularyEntity& e : snapshot.entities) {
    if (e.entity == id) return &e;
  }
  return nullptr;
}

VocabularyWriteOutcome outcome(VocabularyWriteOutcome::Kind kind) { return VocabularyWriteOutcome{kind, {}, {}}; }

VocabularyWriteOutcome command_outcome(json edit) {
  std::vector<json> edits;
  edits.push_back(std::move(edit));
  return VocabularyWriteOutcome{VocabularyWriteOutcome::Kind::command, mutate_batch_command(std::move(edits)), {}};
}

// The generation after `generation`; none when it is not a decimal counter below 2^63-1.
std::optional<std::string> next_generation(std::string_view generation) {
  if (generation.starts_with('+')) generation.remove_prefix(1);
  if (generation.empty() || !std::all_of(generation.begin(), generation.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(generation.data(), generation.data() + generation.size(), n);
  if (ec != std::errc() || end != generation.data() + generation.size()) return std::nullopt;
  if (n >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return std::to_string(n + 1);
}

json restore_edit(const VocabularySnapshot& snapshot, const VocabularyEntity& old, EntityFields fields,
                  const std::string& next) {
  return vocabulary_edit(snapshot.collection_epoch, old.entity, "restore", next, old.generation, fields, "explicit-user");
}

}  // namespace

bool vocabulary_entry_writable(const NewEntry& entry) {
  if (entry.text.size() > kMaxEntryBytes) return false;
  if (entry.replacement && entry.replacement->size() > kMaxEntryBytes) return false;
  return !((entry.kind == "snippet" || entry.kind == "correction") && !entry.replacement);
}

std::optional<NewEntry> correction_entry(std::string_view heard, std::string_view written) {
  const std::string_view h = trim_text(heard);
  const std::string_view w = trim_text(written);
  if (h.empty() || w.empty() || h == w) return std::nullopt;
  return NewEntry{"correction", std::string(h), std::string(w)};
}

std::optional<NewEntry> word_entry(std::string_view text) {
  const std::string_view trimmed = trim_text(text);
  if (trimmed.empty()) return std::nullopt;
  std::string_view arrow = kArrow;
  std::size_t at = trimmed.find(kArrow);
  if (at == std::string_view::npos) {
    arrow = "->";
    at = trimmed.find(arrow);
  }
  if (at != std::string_view::npos) return correction_entry(trimmed.substr(0, at), trimmed.substr(at + arrow.size()));
  return NewEntry{"term", std::string(trimmed), std::nullopt};
}

std::optional<NewEntry> snippet_entry(std::string_view trigger, std::string_view expansion) {
  const std::string_view t = trim_text(trigger);
  if (t.empty() || expansion.empty()) return std::nullopt;
  return NewEntry{"snippet", std::string(t), std::string(expansion)};
}

std::optional<NewEntry> filler_entry(std::string_view text) {
  const std::string_view t = trim_text(text);
  if (t.empty()) return std::nullopt;
  return NewEntry{"filler", std::string(t), std::nullopt};
}

base::Result<std::string> vocabulary_entity_coordinate(std::string_view kind, std::string_view text) {
  static constexpr std::string_view kKinds[] = {"term", "pack", "filler", "snippet", "correction"};
  if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds) || text.size() > kMaxEntryBytes ||
      !base::is_valid_utf8(text)) {
    return base::fail("invalid_vocabulary_identity", "not a vocabulary entry");
  }
  const std::string canonical = json::array({"zuvo.vocabulary-coordinate.v1", kind, nfc_text(text)}).dump();
  return std::string(kind == "pack" ? "pack" : "term") + ":v1:" + std::string(kind) + ":" + base::sha256_hex(canonical);
}

json vocabulary_edit(std::string_view collection_epoch, std::string_view entity, std::string_view edit_kind,
                     std::string_view generation, const std::optional<std::string>& expected_generation,
                     const EntityFields& fields, std::string_view origin) {
  json field_list = json::array();
  for (const auto& [name, value] : fields) field_list.push_back(json{{"id", name}, {"value", {{"state", "value"}, {"value", value}}}});
  json mutation{{"collection", "vocabulary"},
                {"entity", entity},
                {"generation", generation},
                {"kind", edit_kind},
                {"fields", field_list},
                {"provenance", {{"origin", origin}}}};
  if (expected_generation) mutation["expected_generation"] = *expected_generation;
  return json{{"collection_epoch", collection_epoch}, {"mutation", mutation}};
}

json mutate_batch_command(std::vector<json> edits) { return json{{"command", "mutate_batch"}, {"edits", std::move(edits)}}; }

EntityFields new_entity_fields(const NewEntry& entry) {
  EntityFields fields{{"kind", entry.kind}, {"text", entry.text}, {"enabled", true}};
  if (entry.replacement) fields["replacement"] = *entry.replacement;
  if (entry.kind == "pack") fields["packId"] = entry.text;
  return fields;
}

std::vector<json> batch_edits(const json& command) {
  if (!command.is_object()) return {};
  const auto it = command.find("edits");
  if (it == command.end() || !it->is_array()) return {};
  return {it->begin(), it->end()};
}

VocabularyWriteOutcome add_vocabulary_entry(const VocabularySnapshot& snapshot, const NewEntry& entry) {
  using Kind = VocabularyWriteOutcome::Kind;
  if (!vocabulary_entry_writable(entry)) return outcome(Kind::invalid);
  auto id = vocabulary_entity_coordinate(entry.kind, entry.text);
  if (!id) return outcome(Kind::invalid);
  if (const VocabularyEntity* found = entity_with_id(snapshot, *id)) {
    if (found->tombstone) return VocabularyWriteOutcome{Kind::deleted, {}, *id};
    return outcome(Kind::exists);
  }
  return command_outcome(vocabulary_edit(snapshot.collection_epoch, *id, "create", "1", std::nullopt,
                                         new_entity_fields(entry), "explicit-user"));
}

VocabularyWriteOutcome restore_vocabulary_entry(const VocabularySnapshot& snapshot, const NewEntry& entry) {
  using Kind = VocabularyWriteOutcome::Kind;
  if (!vocabulary_entry_writable(entry)) return outcome(Kind::invalid);
  auto id = vocabulary_entity_coordinate(entry.kind, entry.text);
  if (!id) return outcome(Kind::invalid);
  const VocabularyEntity* found = entity_with_id(snapshot, *id);
  if (!found) return outcome(Kind::missing);
  if (!found->tombstone) return outcome(Kind::exists);
  const auto next = next_generation(found->generation);
  if (!next) return outcome(Kind::missing);
  return command_outcome(restore_edit(snapshot, *found, new_entity_fields(entry), *next));
}

VocabularyWriteOutcome edit_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity,
                                             const NewEntry& entry) {
  using Kind = VocabularyWriteOutcome::Kind;
  const VocabularyEntity* old = entity_with_id(snapshot, entity);
  if (!old || old->tombstone) return outcome(Kind::missing);
  if (!vocabulary_entry_writable(entry)) return outcome(Kind::invalid);
  auto id = vocabulary_entity_coordinate(entry.kind, entry.text);
  if (!id) return outcome(Kind::invalid);
  if (*id == entity) {
    if (entry.replacement == old->replacement) return outcome(Kind::unchanged);
    const json replacement = entry.replacement ? json(*entry.replacement) : json(nullptr);
    return command_outcome(vocabulary_edit(snapshot.collection_epoch, entity, "update", old->generation, std::nullopt,
                                           {{"replacement", replacement}}, "explicit-user"));
  }
  EntityFields fields = new_entity_fields(entry);
  fields["enabled"] = old->enabled;
  std::vector<json> edits;
  if (const VocabularyEntity* target = entity_with_id(snapshot, *id)) {
    if (!target->tombstone) return outcome(Kind::exists);
    const auto next = next_generation(target->generation);
    if (!next) return outcome(Kind::missing);
    edits.push_back(restore_edit(snapshot, *target, fields, *next));
  } else {
    edits.push_back(vocabulary_edit(snapshot.collection_epoch, *id, "create", "1", std::nullopt, fields, "explicit-user"));
  }
  edits.push_back(vocabulary_edit(snapshot.collection_epoch, entity, "delete", old->generation, std::nullopt, {}, "explicit-user"));
  return VocabularyWriteOutcome{Kind::command, mutate_batch_command(std::move(edits)), {}};
}

VocabularyWriteOutcome delete_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity) {
  const VocabularyEntity* found = entity_with_id(snapshot, entity);
  if (!found || found->tombstone) return outcome(VocabularyWriteOutcome::Kind::missing);
  return command_outcome(vocabulary_edit(snapshot.collection_epoch, entity, "delete", found->generation, std::nullopt, {},
                                         "explicit-user"));
}

VocabularyWriteOutcome enable_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity, bool on) {
  const VocabularyEntity* found = entity_with_id(snapshot, entity);
  if (!found || found->tombstone) return outcome(VocabularyWriteOutcome::Kind::missing);
  return command_outcome(vocabulary_edit(snapshot.collection_epoch, entity, "update", found->generation, std::nullopt,
                                         {{"enabled", on}}, "explicit-user"));
}

VocabularyWriteOutcome switch_vocabulary_pack(const VocabularySnapshot& snapshot, std::string_view id, bool on) {
  if (!builtin_pack(id)) return outcome(VocabularyWriteOutcome::Kind::missing);
  for (const VocabularyEntity& e : snapshot.entities) {
    if (!e.tombstone && e.kind == "pack" && e.text == id) return enable_vocabulary_entry(snapshot, e.entity, on);
  }
  if (!on) return outcome(VocabularyWriteOutcome::Kind::missing);
  return add_vocabulary_entry(snapshot, NewEntry{"pack", std::string(id), std::nullopt});
}

std::vector<LearnedPair> read_learned_pairs(std::string_view text) {
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {};
  const auto pairs = doc.find("pairs");
  if (pairs == doc.end() || !pairs->is_array()) return {};
  std::vector<LearnedPair> out;
  for (const json& item : *pairs) {
    if (!item.is_object()) return {};
    const auto o = item.find("old");
    const auto n = item.find("new");
    const auto c = item.find("count");
    if (o == item.end() || n == item.end() || c == item.end() || !o->is_string() || !n->is_string() ||
        !c->is_number_unsigned() || c->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return {};
    }
    const std::string old_text = o->get<std::string>();
    const std::string new_text = n->get<std::string>();
    if (trim_text(old_text).empty() || trim_text(new_text).empty()) continue;
    if (out.size() < kMaxLearnedPairs) out.push_back({old_text, new_text, static_cast<std::uint32_t>(c->get<std::uint64_t>())});
  }
  return out;
}

void record_learned_pair(std::vector<LearnedPair>& pairs, std::string_view old_text, std::string_view new_text) {
  const std::string_view o = trim_text(old_text);
  const std::string_view n = trim_text(new_text);
  if (o.empty() || n.empty()) return;
  const std::string key = lower_text(o);
  for (LearnedPair& pair : pairs) {
    if (lower_text(pair.old_text) != key) continue;
    if (pair.count < std::numeric_limits<std::uint32_t>::max()) ++pair.count;
    pair.new_text = std::string(n);
    return;
  }
  if (pairs.size() < kMaxLearnedPairs) pairs.push_back({std::string(o), std::string(n), 1});
}

std::string write_learned_pairs(const std::vector<LearnedPair>& pairs) {
  std::string out = R"({"pairs":[)";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) out += ',';
    // Members in the file's order: old, new, count.
    out += R"({"old":)" + json(pairs[i].old_text).dump(-1, ' ', false, json::error_handler_t::replace) +
           R"(,"new":)" + json(pairs[i].new_text).dump(-1, ' ', false, json::error_handler_t::replace) +
           R"(,"count":)" + std::to_string(pairs[i].count) + "}";
  }
  return out + "]}";
}

}  // namespace zuvo::desktop::my_words_windows
