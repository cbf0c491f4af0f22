#include "desktop/my_words_windows/learn_input.h"

#include <algorithm>

namespace zuvo::desktop::my_words_windows {

std::vector<ConfirmedFix> confirm_learned_fixes(const std::vector<LearnedPair>& pairs, const VocabularySnapshot& snapshot) {
  std::vector<ConfirmedFix> out;
  out.reserve(pairs.size());
  for (const LearnedPair& pair : pairs) {
    const bool confirmed = std::any_of(snapshot.entities.begin(), snapshot.entities.end(), [&](const VocabularyEntity& e) {
      return !e.tombstone && e.kind == "correction" && e.text == pair.old_text && e.replacement == pair.new_text;
    });
    out.push_back({pair.old_text, pair.new_text, std::max<std::uint32_t>(pair.count, 1), confirmed});
  }
  return out;
}

VocabularyWordLists vocabulary_word_lists(const VocabularySnapshot& snapshot) {
  VocabularyWordLists lists;
  for (const VocabularyEntity& e : snapshot.entities) {
    if (e.kind == "term") {
      (e.tombstone ? lists.deleted_terms : lists.known_words).push_back(e.text);
    } else if (e.kind == "correction" && !e.tombstone && e.replacement) {
      lists.known_words.push_back(*e.replacement);
    }
  }
  return lists;
}

LearnInput build_learn_input(const VocabularySnapshot& snapshot, const std::vector<LearnedPair>& learned,
                             std::array<std::string, 4> texts, std::optional<std::vector<std::string>> extra) {
  VocabularyWordLists lists = vocabulary_word_lists(snapshot);
  LearnInput input;
  input.texts = std::move(texts);
  input.has_extra = extra.has_value();
  if (extra) input.extra = std::move(*extra);
  input.declined_words = std::move(lists.declined);
  input.deleted_terms = std::move(lists.deleted_terms);
  input.known_words = std::move(lists.known_words);
  input.learned_fixes = confirm_learned_fixes(learned, snapshot);
  return input;
}

}  // namespace zuvo::desktop::my_words_windows
