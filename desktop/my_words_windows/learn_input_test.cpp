#include "desktop/my_words_windows/learn_input.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

VocabularyEntity entity(std::string kind, std::string text, std::optional<std::string> replacement = std::nullopt,
                        bool tombstone = false, bool enabled = true) {
  return {kind + ":" + text, "1", kind, text, std::move(replacement), tombstone, enabled};
}

const VocabularySnapshot kSnapshot{"3",
                                   {entity("term", "Quillon"),
                                    entity("correction", "teh", "the"),
                                    entity("term", "gone", std::nullopt, true),
                                    entity("correction", "old", "dead", true),
                                    entity("term", "Off", std::nullopt, false, false),
                                    entity("correction", "bare"),
                                    entity("snippet", "sig", "Best"),
                                    entity("correction", "recieve", "receive", false, false)}};

TEST(VocabularyWordLists, KnownAndDeletedInSnapshotOrderIgnoringEnabled) {
  const auto lists = vocabulary_word_lists(kSnapshot);
  EXPECT_EQ(lists.known_words, (std::vector<std::string>{"Quillon", "the", "Off", "receive"}));
  EXPECT_EQ(lists.deleted_terms, (std::vector<std::string>{"gone"}));
  EXPECT_TRUE(lists.declined.empty());
  EXPECT_TRUE(lists.learned_fixes.empty());
}

TEST(ConfirmLearnedFixes, ExactLiveCorrectionConfirms) {
  const auto fixes = confirm_learned_fixes(
      {{"teh", "the", 0}, {"Teh", "the", 3}, {"old", "dead", 2}, {"recieve", "receive", 1}, {"bare", "", 1}}, kSnapshot);
  EXPECT_EQ(fixes, (std::vector<ConfirmedFix>{{"teh", "the", 1, true},
                                              {"Teh", "the", 3, false},
                                              {"old", "dead", 2, false},
                                              {"recieve", "receive", 1, true},
                                              {"bare", "", 1, false}}));
}

TEST(BuildLearnInput, CarriesTextsListsAndExtra) {
  auto input = build_learn_input(kSnapshot, {{"teh", "the", 2}}, {"a", "b", "c", "en"});
  EXPECT_EQ(input.first_text, "");
  EXPECT_EQ(input.texts, (std::array<std::string, 4>{"a", "b", "c", "en"}));
  EXPECT_FALSE(input.has_extra);
  EXPECT_TRUE(input.extra.empty());
  EXPECT_TRUE(input.declined_words.empty());
  EXPECT_EQ(input.deleted_terms, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(input.known_words.size(), 4u);
  EXPECT_EQ(input.learned_fixes, (std::vector<ConfirmedFix>{{"teh", "the", 2, true}}));
  EXPECT_TRUE(input.learning);

  input = build_learn_input({}, {}, {}, std::vector<std::string>{});
  EXPECT_TRUE(input.has_extra);  // an empty list given is still a list given
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
