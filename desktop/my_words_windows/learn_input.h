#pragma once
// The input of the correction learner, built from one vocabulary snapshot: the words the account
// already knows or deleted, and the learned pairs with whether the account confirms each as a
// correction. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/my_words_windows/vocabulary.h"
#include "desktop/my_words_windows/vocabulary_writes.h"

namespace zuvo::desktop::my_words_windows {

// A learned pair as the learner takes it.
struct ConfirmedFix {
  std::string old_text;
  std::string new_text;
  std::uint32_t count = 1;
  bool confirmed = false;  // a live correction old -> new is in the vocabulary
  friend bool operator==(const ConfirmedFix&, const ConfirmedFix&) = default;
};

// One record per pair in order; a count of 0 becomes 1. Confirmation compares exactly.
std::vector<ConfirmedFix> confirm_learned_fixes(const std::vector<LearnedPair>& pairs, const VocabularySnapshot& snapshot);

struct VocabularyWordLists {
  std::vector<std::string> declined;       // always empty here
  std::vector<std::string> deleted_terms;  // text of every deleted term
  std::vector<std::string> known_words;    // live terms and live corrections' replacements, interleaved
  std::vector<ConfirmedFix> learned_fixes; // always empty here
};

// Snapshot order; the enabled flag is not looked at.
VocabularyWordLists vocabulary_word_lists(const VocabularySnapshot& snapshot);

struct LearnInput {
  std::string first_text;            // never filled by build_learn_input
  std::array<std::string, 4> texts;  // the caller's, unchanged
  std::vector<std::string> extra;
  std::vector<std::string> declined_words;
  std::vector<std::string> deleted_terms;
  std::vector<std::string> known_words;
  std::vector<ConfirmedFix> learned_fixes;
  bool has_extra = false;
  bool learning = true;
};

LearnInput build_learn_input(const VocabularySnapshot& snapshot, const std::vector<LearnedPair>& learned,
                             std::array<std::string, 4> texts,
                             std::optional<std::vector<std::string>> extra = std::nullopt);

}  // namespace zuvo::desktop::my_words_windows
