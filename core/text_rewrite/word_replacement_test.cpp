#include "core/text_rewrite/word_replacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

struct ReplaceCase {
  std::string text;
  std::string from;
  std::string to;
  bool protect;
  std::string expected;
};

TEST(ReplaceWholeWord, Table) {
  const ReplaceCase cases[] = {
      {"Teh cat", "teh", "the", false, "the cat"},
      {"concatenate", "cat", "dog", false, "concatenate"},
      {"cat's toy", "cat", "dog", false, "dog's toy"},
      {"a CAT, a Cat.", "cat", "dog", false, "a dog, a dog."},
      {"aid rain ai", "ai", "AI", false, "aid rain AI"},
      {"snake_cat", "cat", "dog", false, "snake_dog"},
      {"cat_x", "cat_", "dog", false, "cat_x"},
      {"x2 2x x", "x", "y", false, "x2 2x y"},
      {"caf\u00E9 cafe\u0301 cafe", "cafe", "bar", false, "caf\u00E9 cafe\u0301 bar"},
      {"\u0301cat", "cat", "dog", false, "\u0301dog"},
      {"acat\u0301", "cat\u0301", "dog", false, "acat\u0301"},
      {"etc. etc.x xetc.", "etc.", "and so on", false, "and so on and so onx xetc."},
      {"x.com ax.com", ".com", " dot com", false, "x dot com ax dot com"},
      {"\u6211\u7231\u5317\u4EAC", "\u5317\u4EAC", "Beijing", false, "\u6211\u7231Beijing"},
      {"\u3053\u3093\u306B\u3061\u306F", "\u306B\u3061", "X", false, "\u3053\u3093X\u306F"},
      {"\u4F60\u597Dabc", "abc", "x", false, "\u4F60\u597Dx"},
      {"Jon Smith and Jon", "jon", "Jon Smith", true, "Jon Smith and Jon Smith"},
      {"Jon Smith and Jon", "jon", "Jon Smith", false, "Jon Smith Smith and Jon Smith"},
      {"JON SMITH", "Jon", "Jon Smith", true, "JON SMITH"},
      {"aaa", "aa", "b", false, "aaa"},
      {"aa aa", "aa", "b", false, "b b"},
      {"unchanged", "", "x", false, "unchanged"},
      {"", "x", "y", false, ""},
      {"\u0130stanbul \u0130", "i\u0307", "I", false, "\u0130stanbul I"},
      {"\u03A3\u039F\u03A3 \u03C3\u03BF\u03C2", "\u03C3\u03BF\u03C3", "sos", false,
       "sos \u03C3\u03BF\u03C2"},
  };
  for (const auto& c : cases) {
    const auto out = replace_whole_word(c.text, c.from, c.to, c.protect);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text << " / " << c.from;
  }
}

TEST(ReplaceWholeWord, FailsPastTheLimit) {
  const std::string text = std::string(1000, 'a') + " x";
  const std::string to(kMaxResultBytes, 'y');
  const auto out = replace_whole_word(text, "x", to, false);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().code, "text_too_long");
}

TEST(ApplyCorrections, LongerPhraseFirstThenCaseOrder) {
  const std::vector<WordPair> corrections = {
      {"new", "New"}, {"new york", "New York City"}, {"York", "Yorkshire"}};
  const auto out = apply_corrections("i love new york and new things", corrections, false);
  ASSERT_TRUE(out.has_value());
  // "york" is applied after "new york", and the replacement's own "York" is a whole word.
  EXPECT_EQ(*out, "i love New Yorkshire City and New things");
}

TEST(SortCorrections, LengthThenLoweredThenBytes) {
  std::vector<WordPair> pairs = {{"b", "1"}, {"abc", "2"}, {"B", "3"},
                                 {"a", "4"}, {"b", "0"},   {"\u00E9", "5"}};
  sort_corrections(pairs);
  const std::vector<WordPair> expected = {{"abc", "2"}, {"a", "4"}, {"B", "3"},
                                          {"b", "0"},   {"b", "1"}, {"\u00E9", "5"}};
  EXPECT_EQ(pairs, expected);
}

struct FuzzyCase {
  std::string text;
  std::string expected;
};

TEST(FuzzyLearnedReplace, WithinOneEdit) {
  const std::vector<WordPair> learned = {{"kubernetes", "Kubernetes"},
                                         {"abc", "ABC"},
                                         {"new york", "NYC"},
                                         {"Zuvo", "Zuvo!"},
                                         {"zuvo", "zuvo?"}};
  const FuzzyCase cases[] = {
      {"deploy kubernets now", "deploy Kubernetes now"},
      {"deploy kuberentes now", "deploy Kubernetes now"},
      {"deploy KUBERNETES now", "deploy Kubernetes now"},
      {"deploy kubernetess now", "deploy Kubernetes now"},
      {"deploy kubernxtes now", "deploy Kubernetes now"},
      {"deploy kubrnts now", "deploy kubrnts now"},
      {"abc abd", "abc abd"},
      {"new york", "new york"},
      {"zuvo zuvi", "Zuvo! Zuvo!"},
      {"zuv", "zuv"},
      {"kubernetes's pods", "kubernetes's pods"},  // the apostrophe continues the token
      {"kubernete's pods", "Kubernetes pods"},
      {"(kubernetes)", "(Kubernetes)"},
      {"\u4F60\u597D\u4E16\u754C", "\u4F60\u597D\u4E16\u754C"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto out = fuzzy_learned_replace(c.text, learned);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text;
  }
}

TEST(FuzzyLearnedReplace, EmptyTableLeavesTextAlone) {
  const auto out = fuzzy_learned_replace("  any  text ", {{"abc", "x"}});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "  any  text ");
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
