#pragma once
// The account vocabulary: one read of the synced `vocabulary` collection, the built-in packs, and
// the compiled word list every dictation take uses, with the three take pieces derived from it
// (context terms, realtime cleanup corrections, batch vocabulary text). All functions are pure;
// an `AccountWords` is immutable once built and shared across threads by `shared_ptr`.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::my_words_windows {

struct VocabularyEntity {
  std::string entity;
  std::string generation;  // decimal counter
  std::string kind;        // "term", "correction", "snippet", "filler" or "pack"
  std::string text;
  std::optional<std::string> replacement;
  bool tombstone = false;
  bool enabled = true;
};

struct VocabularySnapshot {
  std::string collection_epoch;
  std::vector<VocabularyEntity> entities;
};

// The snapshot from the account store's projection answer of "vocabulary"; none when the answer
// is unusable (no counter epoch, no entity array, an entity without id, generation or tombstone).
std::optional<VocabularySnapshot> read_vocabulary_snapshot(const nlohmann::json& projection);

struct BuiltinPack {
  std::string_view id;
  std::string_view title;
  std::string_view description;
  std::vector<std::string_view> terms;
  std::vector<std::pair<std::string_view, std::string_view>> corrections;  // spoken -> written
};

// The three built-in packs in their fixed order: "programming", "punctuation", "stt-fixes".
const std::vector<BuiltinPack>& builtin_packs();
const BuiltinPack* builtin_pack(std::string_view id);

// The compiled word list of one account.
struct AccountWords {
  std::vector<std::string> compiled_terms;
  std::vector<std::string> own_terms;
  std::vector<std::string> pack_terms;
  std::vector<std::string> fillers;
  std::map<std::string, std::string> compiled_corrections;
  std::map<std::string, std::string> compiled_snippets;
  std::map<std::string, std::string> own_corrections;
  std::map<std::string, std::string> own_snippets;
  bool compiled = false;
};

// The text-vocabulary engine: answers a JSON value, or none when it refuses the input.
using VocabularyEngine = std::function<std::optional<nlohmann::json>(const nlohmann::json& request)>;

// The engine's "rules" operation as this program has it (other operations are refused).
std::optional<nlohmann::json> text_vocabulary_command(const nlohmann::json& request);

// Never fails: an engine refusal yields an uncompiled list that keeps own and pack terms only.
AccountWords compile_account_vocabulary(const VocabularySnapshot& snapshot,
                                        const VocabularyEngine& engine = text_vocabulary_command);

// "terms=N replacements=N snippets=N fillers=N".
std::string account_words_summary(const AccountWords& words);

// The terms of the built-in packs named in `enabled_packs`, each pack once, in pack order.
std::vector<std::string> enabled_pack_terms(const std::vector<std::string>& enabled_packs);
// The pack object of the engine request: id, terms, corrections (keys in byte order), snippets {}.
nlohmann::json builtin_pack_json(const BuiltinPack& pack);

// Caller's terms first, then own and pack terms: trimmed, checked, deduplicated in NFC form, at
// most 500 terms and 16,000 UTF-16 units.
std::vector<std::string> merge_take_terms(const std::vector<std::string>& caller,
                                          const std::vector<std::string>& own,
                                          const std::vector<std::string>& pack);
std::vector<std::string> take_context_terms(const AccountWords& words, const std::vector<std::string>& caller_terms);

// {"corrections": [{"k","v"}...]} for a realtime take; none when the list is not compiled.
std::optional<nlohmann::json> take_cleanup_corrections(const AccountWords& words);

// The pair list of the batch vocabulary: `k` trimmed key, `v` value unchanged.
nlohmann::json vocabulary_pair_list(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    std::size_t max_entries, std::size_t max_value_units, bool allow_line_breaks);

// The compact JSON text {"corrections","snippets","terms"} of a batch or translated take.
std::string batch_vocabulary_text(const AccountWords& words, const std::vector<std::string>& terms);

}  // namespace zuvo::desktop::my_words_windows
