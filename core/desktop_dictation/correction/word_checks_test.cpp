#include "core/desktop_dictation/correction/word_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/desktop_dictation/correction/word_shapes.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(WordChecksTest, CaseOrAccentVariants) {
  EXPECT_TRUE(is_case_or_accent_variant("resume", "résumé"));
  EXPECT_FALSE(is_case_or_accent_variant("resume", "resume"));
  EXPECT_TRUE(is_case_or_accent_variant("ANYA", "anya"));
  EXPECT_TRUE(is_case_or_accent_variant("re\u0301sume\u0301", "résumé"));  // decomposed against composed
  EXPECT_FALSE(is_case_or_accent_variant("Anya", "Anja"));

  const std::vector<std::string> list = {"Zoë", "Kubernetes"};
  EXPECT_TRUE(list_contains_folded(list, "ZOE"));
  EXPECT_TRUE(list_contains_folded(list, "kubernetes"));
  EXPECT_FALSE(list_contains_folded(list, "Zo"));
  EXPECT_FALSE(list_contains_folded({}, ""));
}

struct TechnicalCase {
  const char* token;
  bool technical;
};

TEST(WordChecksTest, TechnicalTokens) {
  const TechnicalCase cases[] = {
      {"e.g.", true},  // the trim leaves "e.g", with a period inside
      {"hello,", false},
      {"hello.", false},
      {"iPhone", false},  // one leading lower-case letter only
      {"camelCase", true},
      {"macOS", true},
      {"README.md", true},
      {"a+b", true},
      {"~/src", true},
      {"user@example", true},
      {"snake_case", true},
      {"(quoted)", false},
      {"50%", true},
      {"don't", false},
      {"Kubernetes", false},
      {"éCole", false},  // é is lower case, but "Co" starts at the second letter
      {"éaÉ", true},     // Unicode lower and upper case count
      {"", false},
  };
  for (const TechnicalCase& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(looks_technical(c.token), c.technical);
  }
  EXPECT_TRUE(any_technical_word("call me", "at foo.bar"));
  EXPECT_FALSE(any_technical_word("call me", "later, ok?"));
}

TEST(WordChecksTest, InnerCapitals) {
  EXPECT_TRUE(has_inner_capital("my iPhone"));
  EXPECT_TRUE(has_inner_capital("McKay"));
  EXPECT_TRUE(has_inner_capital("ÉlodiÉ"));
  EXPECT_FALSE(has_inner_capital("Anya Jones"));
  EXPECT_FALSE(has_inner_capital(""));
}

TEST(WordChecksTest, PossessivePairs) {
  EXPECT_THAT(strip_possessive_pair("John's", "Jon's"), Pair("John", "Jon"));
  EXPECT_THAT(strip_possessive_pair("John's", "Jon"), Pair("John's", "Jon"));
  EXPECT_THAT(strip_possessive_pair("JOHN\u2019S", "Jon's"), Pair("JOHN", "Jon"));
  EXPECT_THAT(strip_possessive_pair("'s", "x's"), Pair("'s", "x's"));  // "'s" alone is no possessive
}

TEST(WordChecksTest, WordKeys) {
  EXPECT_THAT(word_keys("Hello, WORLD\u2019s -- (Ann's)"), ElementsAre("hello", "world's", "", "ann's"));
  EXPECT_THAT(possessive_word_keys("Hello, WORLD\u2019s -- (Ann's)"), ElementsAre("hello", "world", "", "ann"));
  EXPECT_THAT(possessive_word_keys("'s x's"), ElementsAre("s", "x"));  // the edge apostrophe goes first
  EXPECT_TRUE(word_keys("  ").empty());

  const std::vector<std::string> plain = {"see", "you"};
  const std::vector<std::string> dated = {"on", "monday"};
  EXPECT_TRUE(any_date_or_time_word(plain, dated));
  EXPECT_TRUE(any_date_or_time_word(dated, plain));
  EXPECT_FALSE(any_date_or_time_word(plain, plain));
  EXPECT_TRUE(any_number_word(std::vector<std::string>{"the", "third"}));
  EXPECT_FALSE(any_number_word(plain));
}

struct LanguageCase {
  const char* setting;
  bool english;
};

TEST(WordChecksTest, EnglishLanguageSetting) {
  const LanguageCase cases[] = {
      {"", true},
      {"  ", true},
      {"AUTO", true},
      {"en", true},
      {" EN-us ", true},
      {"en_GB", true},
      {"en-", true},
      {"eng", false},
      {"de", false},
      {"[\"de\",\"EN-gb\"]", true},  // the second element lower-cases to "en-gb"
      {"[\"de\",\"fr\"]", false},
      {"[]", true},
      {"[de", false},  // not a JSON array
      {"[\"de\",1]", false},
      {"[\"[\\\"en\\\"]\"]", true},  // an element is checked by the same rules
      {"[\"\"]", true},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(is_english_language(c.setting), c.english);
  }
}

TEST(WordChecksTest, DiffWordsAreComposedAndKeepPunctuation) {
  EXPECT_THAT(diff_words("Call re\u0301sume\u0301,\u00A0now!"), ElementsAre("Call", "résumé,", "now!"));
}

TEST(WordShapesTest, ShapeTests) {
  EXPECT_TRUE(is_possessive("Ann's"));
  EXPECT_TRUE(is_possessive("ANN\u2019S"));
  EXPECT_FALSE(is_possessive("'s"));
  EXPECT_FALSE(is_possessive("Anns"));
  EXPECT_EQ(without_possessive("Zoë’s"), "Zoë");
  EXPECT_EQ(without_possessive("a"), "");

  EXPECT_TRUE(any_spoken_symbol({"john", "at", "example"}));
  EXPECT_FALSE(any_spoken_symbol({"atlas", "dots"}));

  EXPECT_TRUE(edge_not_alphanumeric("hello world,"));
  EXPECT_TRUE(edge_not_alphanumeric("'quoted"));
  EXPECT_FALSE(edge_not_alphanumeric("don't Zoë 42"));

  EXPECT_FALSE(has_non_word_character("O'Brien-Smith e.g. don\u2019t Zoë"));
  EXPECT_TRUE(has_non_word_character("version 2"));  // digits count
  EXPECT_TRUE(has_non_word_character("a/b"));
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
