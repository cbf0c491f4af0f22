#pragma once
// What the hub learned from the user's corrections, written to the account vocabulary: the term
// and correction a learned fix stands for, the create commands for those not yet in the
// collection (origin "learned-fix"), whether a fix is already there, and delete commands for a
// list of entities. Pure functions; sending the commands belongs to the callers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/my_words_windows/vocabulary.h"

namespace zuvo::desktop::my_words_windows {

// One fix the learner kept: the text the user corrected and what they wrote instead.
struct LearnedFix {
  std::string old_text;
  std::string new_text;
  std::uint64_t count = 1;
  bool correction = false;            // the fix stands for a correction as well as a term
  bool correction_when_forced = false;  // ... but only when the caller forces it
};

struct LearnedFixEntries {
  std::string term;  // always the fix's new text
  std::optional<std::pair<std::string, std::string>> correction;  // old -> new
};

LearnedFixEntries learned_fix_entries(const LearnedFix& fix, bool force);

// One `mutate_batch` command per entry to create (term before correction, fixes in order);
// entries already in the snapshot, live or deleted, are skipped.
std::vector<nlohmann::json> learned_fix_creates(const VocabularySnapshot& snapshot, const std::vector<LearnedFix>& fixes);

// True when the fix gives at least one entry and every one of them is live in the snapshot.
bool learned_fix_known(const VocabularySnapshot& snapshot, const LearnedFix& fix);

// The delete commands of the ids that name live entities, in the given order; others are dropped.
std::vector<nlohmann::json> delete_vocabulary_entities(const VocabularySnapshot& snapshot,
                                                       const std::vector<std::string>& entities);

}  // namespace zuvo::desktop::my_words_windows
