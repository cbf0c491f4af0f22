#include "core/desktop_dictation/correction/text_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zuvo::core::desktop_dictation::correction {
namespace {

using ::testing::ElementsAre;

struct FormCase {
  const char* input;
  const char* folded;
  const char* accents_stripped;
  const char* compact;
};

TEST(TextFormsTest, FoldsStripsAndCompacts) {
  const FormCase cases[] = {
      {"Café", "cafe", "Cafe", "Café"},
      {"CAFE", "cafe", "CAFE", "CAFE"},
      {"Ñandú", "nandu", "Nandu", "Ñandú"},
      {"O'Brien-Smith", "o'brien-smith", "O'Brien-Smith", "OBrienSmith"},
      // Final sigma: the last capital sigma of a word lowers to ς, the others to σ.
      {"ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος", "ΟΔΟΣ ΣΟΦΟΣ", "ΟΔΟΣΣΟΦΟΣ"},
      // Full lower-casing: İ is I with a dot above, which folding drops.
      {"İstanbul", "istanbul", "Istanbul", "İstanbul"},
      {"Straße ½ km!", "straße ½ km!", "Straße ½ km!", "Straße½km"},
      {"", "", "", ""},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(fold_for_match(c.input), c.folded);
    EXPECT_EQ(strip_accents(c.input), c.accents_stripped);
    EXPECT_EQ(alnum_only(c.input), c.compact);
  }
}

TEST(TextFormsTest, StraightensOnlyCurlyApostrophes) {
  EXPECT_EQ(straighten_apostrophes("don\u2019t \u2018x\u2019 \u201Cq\u201D"), "don't 'x' \u201Cq\u201D");
}

TEST(TextFormsTest, BrokenBytesReadAsReplacementCharacters) {
  EXPECT_EQ(to_chars("a\xFF" "b"), U"a\uFFFDb");
  EXPECT_EQ(char_count("a\xE2\x80"), 2u);
}

TEST(TextFormsTest, SplitsAtUnicodeWhiteSpace) {
  EXPECT_THAT(collect_words(" one\u00A0two\u3000three\tfour\n "), ElementsAre("one", "two", "three", "four"));
  EXPECT_TRUE(collect_words(" \u2028 ").empty());
  EXPECT_EQ(trim_white_space("\u00A0 hi there\u3000"), "hi there");
}

struct TrimCase {
  const char* input;
  const char* alnum;
  const char* edge;
  const char* token;
};

TEST(TextFormsTest, TrimsEachItsOwnCharacters) {
  const TrimCase cases[] = {
      {"(hello,)", "hello", "hello", "hello"},
      {"\"e.g.\"", "e.g", "e.g", "e.g"},
      {"#tag!", "tag", "#tag", "#tag"},
      {"--", "", "--", ""},
      {"'you're'", "you're", "you're", "you're"},
      {"[x]", "x", "[x]", "x"},
      {"@anna_", "anna", "@anna_", "@anna_"},
      {"¿Qué?", "Qué", "¿Qué", "Qué"},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trim_to_alphanumeric(c.input), c.alnum);
    EXPECT_EQ(trim_edge_punctuation(c.input), c.edge);
    EXPECT_EQ(trim_token(c.input), c.token);
  }
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
