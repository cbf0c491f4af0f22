#include "core/text_rewrite/sentence_cleanup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(CapitalizeFirst, FirstLetterTakesFullUpperCase) {
  const Case cases[] = {
      {"hello world", "Hello world"},
      {"", ""},
      {"123 go", "123 Go"},
      {"\u201Cquoted\u201D", "\u201CQuoted\u201D"},
      {"\u2022 item", "\u2022 Item"},
      {"\u00DFtra\u00DFe", "SStra\u00DFe"},
      {"\u00E9t\u00E9", "\u00C9t\u00E9"},
      {"Already", "Already"},
      {"!!! ?", "!!! ?"},
      {"\u4F60\u597D", "\u4F60\u597D"},
      {"\u0149x", "\u02BCNx"},
  };
  for (const auto& c : cases) {
    const auto out = capitalize_first(c.input);
    ASSERT_TRUE(out.has_value()) << c.input;
    EXPECT_EQ(*out, c.expected) << c.input;
  }
}

TEST(CapitalizeFirst, FailsWhenTheMappingPassesTheLimit) {
  // U+0390 (2 bytes) upper-cases to three characters (6 bytes).
  std::string text = "\u0390" + std::string(kMaxResultBytes - 2, 'a');
  const auto out = capitalize_first(text);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().code, "text_too_long");
  text.resize(kMaxResultBytes - 4);
  const auto fits = capitalize_first(text);
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->size(), kMaxResultBytes);
}

TEST(CollapseSpaces, RunsCommasAndEnds) {
  const Case cases[] = {
      {"a  b   c", "a b c"},
      {"end .", "end."},
      {"a , b", "a, b"},
      {"a   ,b", "a,b"},
      {"tab\t\tstays", "tab\t\tstays"},
      {"tab \t, kept", "tab \t, kept"},
      {"  \u00A0padded\u3000 ", "padded"},
      {"", ""},
      {"   ", ""},
      {"x ; y", "x ; y"},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_spaces(c.input), c.expected) << c.input;
}

TEST(StripTrailingPhantom, CutsOnlyABackChannelSentence) {
  const Case cases[] = {
      {"Thanks. Uh-huh.", "Thanks."},
      {"Really? Mm hmm!", "Really?"},
      {"Done! yeah", "Done!"},
      {"Okay. Oh, yeah.", "Okay."},
      {"Okay. Oh,, yeah", "Okay."},
      {"Okay. oh yeah!!", "Okay."},
      {"Okay. Ohyeah.", "Okay. Ohyeah."},
      {"Okay. MMHMM", "Okay."},
      {"Okay. uh huh", "Okay."},
      {"Okay.\nYeah.", "Okay."},
      {"Yeah.", "Yeah."},
      {"Yeah, that works.", "Yeah, that works."},
      {"Sure. Yeah, that works.", "Sure. Yeah, that works."},
      {"Sure. Yeah. Fine", "Sure. Yeah. Fine"},
      {"One. Two. Yeah. ", "One. Two."},
      {"Okay.Yeah.", "Okay.Yeah."},
      {"Okay. Yeahs", "Okay. Yeahs"},
      {"", ""},
      {"a. !", "a. !"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_trailing_phantom(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
