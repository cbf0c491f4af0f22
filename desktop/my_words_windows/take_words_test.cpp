#include "desktop/my_words_windows/take_words.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

AccountWords compiled_words() {
  VocabularySnapshot snapshot{"1",
                              {{"t", "1", "term", "Quillon", std::nullopt, false, true},
                               {"c", "1", "correction", "teh", "the", false, true},
                               {"s", "1", "snippet", "sig", "Best,\nQ", false, true},
                               {"f", "1", "filler", "um", std::nullopt, false, true}}};
  return compile_account_vocabulary(snapshot);
}

TEST(TakeWords, AbsentListReadsAsEmpty) {
  EXPECT_EQ(take_words_summary(nullptr), "terms=0 replacements=0 snippets=0 fillers=0");
  EXPECT_FALSE(cleanup_words_value(nullptr));
  EXPECT_EQ(my_words_for_request(nullptr, {"Zed"}), R"({"corrections":[],"snippets":[],"terms":["Zed"]})");
}

TEST(TakeWords, CompiledListGivesEveryPiece) {
  const AccountWords words = compiled_words();
  ASSERT_TRUE(words.compiled);
  EXPECT_EQ(take_words_summary(&words), "terms=1 replacements=1 snippets=1 fillers=1");
  EXPECT_EQ(cleanup_words_value(&words), (json{{"corrections", {{{"k", "teh"}, {"v", "the"}}}}}));
  const auto terms = take_context_terms(words, {"screen"});
  EXPECT_EQ(my_words_for_request(&words, terms),
            R"({"corrections":[{"k":"teh","v":"the"}],"snippets":[{"k":"sig","v":"Best,\nQ"}],"terms":["screen","Quillon"]})");
}

TEST(TakeWords, RefusedCompileSendsTermsOnly) {
  const AccountWords words = compile_account_vocabulary(
      {"1", {{"t", "1", "term", "Quillon", std::nullopt, false, true}, {"c", "1", "correction", "teh", "the", false, true}}},
      [](const json&) { return std::optional<json>(); });
  EXPECT_FALSE(cleanup_words_value(&words));
  EXPECT_EQ(my_words_for_request(&words, take_context_terms(words, {})),
            R"({"corrections":[],"snippets":[],"terms":["Quillon"]})");
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
