#include "desktop/my_words_windows/learned_fixes.h"

#include <set>

#include "desktop/my_words_windows/vocabulary_writes.h"

namespace zuvo::desktop::my_words_windows {
namespace {

// The entries a fix stands for, term first: only a plain term (an arrow text makes none) and a
// correction whose trimmed sides differ.
std::vector<NewEntry> fix_entries(const LearnedFix& fix) {
  const LearnedFixEntries entries = learned_fix_entries(fix, false);
  std::vector<NewEntry> out;
  if (auto term = word_entry(entries.term); term && term->kind == "term") out.push_back(std::move(*term));
  if (entries.correction) {
    if (auto correction = correction_entry(entries.correction->first, entries.correction->second)) {
      out.push_back(std::move(*correction));
    }
  }
  return out;
}

const VocabularyEntity* entity_with_id(const VocabularySnapshot& snapshot, std::string_view id) {
  for (const VocabularyEntity& e : snapshot.entities) {
    if (e.entity == id) return &e;
  }
  return nullptr;
}

std::optional<std::string> entry_id(const NewEntry& entry) {
  if (!vocabulary_entry_writable(entry)) return std::nullopt;
  auto id = vocabulary_entity_coordinate(entry.kind, entry.text);
  if (!id) return std::nullopt;
  return std::move(*id);
}

}  // namespace

LearnedFixEntries learned_fix_entries(const LearnedFix& fix, bool force) {
  LearnedFixEntries entries{fix.new_text, std::nullopt};
  if (fix.correction || (force && fix.correction_when_forced)) entries.correction.emplace(fix.old_text, fix.new_text);
  return entries;
}

std::vector<nlohmann::json> learned_fix_creates(const VocabularySnapshot& snapshot, const std::vector<LearnedFix>& fixes) {
  std::vector<nlohmann::json> commands;
  // Two fixes naming the same entry must not send two creates of generation 1 for it: the store
  // would refuse the second.
  std::set<std::string> created;
  for (const LearnedFix& fix : fixes) {
    for (const NewEntry& entry : fix_entries(fix)) {
      const auto id = entry_id(entry);
      if (!id || entity_with_id(snapshot, *id) || !created.insert(*id).second) continue;
      std::vector<nlohmann::json> edits;
      edits.push_back(vocabulary_edit(snapshot.collection_epoch, *id, "create", "1", std::nullopt,
                                      new_entity_fields(entry), "learned-fix"));
      commands.push_back(mutate_batch_command(std::move(edits)));
    }
  }
  return commands;
}

bool learned_fix_known(const VocabularySnapshot& snapshot, const LearnedFix& fix) {
  const std::vector<NewEntry> entries = fix_entries(fix);
  if (entries.empty()) return false;
  for (const NewEntry& entry : entries) {
    const auto id = entry_id(entry);
    if (!id) return false;
    const VocabularyEntity* found = entity_with_id(snapshot, *id);
    if (!found || found->tombstone) return false;
  }
  return true;
}

std::vector<nlohmann::json> delete_vocabulary_entities(const VocabularySnapshot& snapshot,
                                                       const std::vector<std::string>& entities) {
  std::vector<nlohmann::json> commands;
  for (const std::string& entity : entities) {
    VocabularyWriteOutcome outcome = delete_vocabulary_entry(snapshot, entity);
    if (outcome.kind == VocabularyWriteOutcome::Kind::command) commands.push_back(std::move(outcome.command));
  }
  return commands;
}

}  // namespace zuvo::desktop::my_words_windows
