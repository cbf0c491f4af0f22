#pragma once
// Writes of the account vocabulary: the entries the user asks to store, the entity coordinate,
// the `mutate_batch` edits of every vocabulary writer (add, restore, edit, delete, switch on or
// off, built-in pack switch), and the learned pairs file `learned-fixes.json`. Pure functions;
// sending a command and reading or writing files belong to the callers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "desktop/my_words_windows/vocabulary.h"

namespace zuvo::desktop::my_words_windows {

struct NewEntry {
  std::string kind;  // "term", "correction", "snippet", "filler" or "pack"
  std::string text;
  std::optional<std::string> replacement;
  friend bool operator==(const NewEntry&, const NewEntry&) = default;
};

// Entry builders; none for what cannot be an entry (empty after trimming, equal sides).
std::optional<NewEntry> word_entry(std::string_view text);
std::optional<NewEntry> correction_entry(std::string_view heard, std::string_view written);
std::optional<NewEntry> snippet_entry(std::string_view trigger, std::string_view expansion);
std::optional<NewEntry> filler_entry(std::string_view text);

// An entry the store can take: text and replacement within 65,536 bytes each, and a replacement
// for snippets and corrections.
bool vocabulary_entry_writable(const NewEntry& entry);

// "term:v1:<kind>:<sha256>" ("pack:v1:pack:..." for packs); fails with
// "invalid_vocabulary_identity" for another kind, a text over 65,536 bytes or invalid UTF-8.
base::Result<std::string> vocabulary_entity_coordinate(std::string_view kind, std::string_view text);

struct VocabularyWriteOutcome {
  enum class Kind { command, exists, missing, deleted, invalid, unchanged } kind = Kind::invalid;
  nlohmann::json command;  // with command
  std::string entity;      // with deleted
};

using EntityFields = std::map<std::string, nlohmann::json>;

nlohmann::json vocabulary_edit(std::string_view collection_epoch, std::string_view entity, std::string_view edit_kind,
                               std::string_view generation, const std::optional<std::string>& expected_generation,
                               const EntityFields& fields, std::string_view origin);
nlohmann::json mutate_batch_command(std::vector<nlohmann::json> edits);
EntityFields new_entity_fields(const NewEntry& entry);
// The `edits` of a batch command; empty when it has none.
std::vector<nlohmann::json> batch_edits(const nlohmann::json& command);

VocabularyWriteOutcome add_vocabulary_entry(const VocabularySnapshot& snapshot, const NewEntry& entry);
VocabularyWriteOutcome restore_vocabulary_entry(const VocabularySnapshot& snapshot, const NewEntry& entry);
// Answers `unchanged` when the coordinate and the replacement stay as they are; never `deleted`.
VocabularyWriteOutcome edit_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity,
                                             const NewEntry& entry);
VocabularyWriteOutcome delete_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity);
VocabularyWriteOutcome enable_vocabulary_entry(const VocabularySnapshot& snapshot, std::string_view entity, bool on);
// A command, or `missing` when no command results (unknown pack id, switching off an absent pack).
VocabularyWriteOutcome switch_vocabulary_pack(const VocabularySnapshot& snapshot, std::string_view id, bool on);

struct LearnedPair {
  std::string old_text;
  std::string new_text;
  std::uint32_t count = 1;
  friend bool operator==(const LearnedPair&, const LearnedPair&) = default;
};

// The pairs of a `learned-fixes.json` text: at most 128, empty sides dropped; empty when damaged.
std::vector<LearnedPair> read_learned_pairs(std::string_view text);
void record_learned_pair(std::vector<LearnedPair>& pairs, std::string_view old_text, std::string_view new_text);
std::string write_learned_pairs(const std::vector<LearnedPair>& pairs);

}  // namespace zuvo::desktop::my_words_windows
