#include "text-spacing/utf8_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvo::text_spacing {
namespace {

struct StepCase {
  const char* name;
  std::string text;
  std::size_t pos;
  char32_t cp;
  std::size_t end;
  bool valid;
};

TEST(CharAt, ReadsWholeSequencesAndOneByteOfEveryBrokenOne) {
  const StepCase cases[] = {
      {"ascii", "ab", 1, U'b', 2, true},
      {"two bytes", "a\u00E9", 1, U'\u00E9', 3, true},
      {"three bytes", "\u20AC", 0, U'\u20AC', 3, true},
      {"four bytes", "\U0001F600", 0, U'\U0001F600', 4, true},
      {"overlong", "\xC0\xAF", 0, 0xFFFD, 1, false},
      {"surrogate", "\xED\xA0\x80", 0, 0xFFFD, 1, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0xFFFD, 1, false},
      {"cut short at the end", "\xE2\x82", 0, 0xFFFD, 1, false},
      {"bad continuation", "\xE2\x41\x41", 0, 0xFFFD, 1, false},
      {"lone continuation", "\x80", 0, 0xFFFD, 1, false},
      {"invalid lead", "\xFF", 0, 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    const Char got = char_at(c.text, c.pos);
    EXPECT_EQ(got.cp, c.cp) << c.name;
    EXPECT_EQ(got.start, c.pos) << c.name;
    EXPECT_EQ(got.end, c.end) << c.name;
    EXPECT_EQ(got.valid, c.valid) << c.name;
  }
}

TEST(CharBefore, StepsBackOverWholeSequencesOnly) {
  const std::string s = "a\u00E9\U0001F600";
  EXPECT_EQ(char_before(s, s.size()).cp, U'\U0001F600');
  EXPECT_EQ(char_before(s, s.size()).start, 3u);
  EXPECT_EQ(char_before(s, 3).cp, U'\u00E9');
  EXPECT_EQ(char_before(s, 1).cp, U'a');

  // A sequence that does not end at `end` is not stepped over: the last byte stands alone.
  const std::string cut = "a\xE2\x82";
  const Char c = char_before(cut, cut.size());
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(c.cp, 0xFFFDu);
  EXPECT_EQ(c.start, 2u);
  EXPECT_EQ(c.end, 3u);
}

}  // namespace
}  // namespace zuvo::text_spacing
