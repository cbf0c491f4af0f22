#include "core/text_rewrite/text_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvo::core::text_rewrite {
namespace {

TEST(LowerEach, FullMappingWithoutContext) {
  EXPECT_EQ(lower_each("HeLLo"), "hello");
  EXPECT_EQ(lower_each("\u03A3\u039F\u03A3"), "\u03C3\u03BF\u03C3");  // no final sigma
  EXPECT_EQ(lower_each("\u0130"), "i\u0307");
  EXPECT_EQ(lower_each("\u212A"), "k");
  EXPECT_EQ(lower_each("a\xFF"
                       "B"),
            "a\xFF"
            "b");  // a broken byte passes through
}

TEST(FoldWithMap, MapsCharacterStartsOnly) {
  const FoldedText f = fold_with_map("A\u0130b");  // İ lowers to two characters
  EXPECT_EQ(f.text, "ai\u0307b");
  EXPECT_EQ(f.to_original(0), 0u);
  EXPECT_EQ(f.to_original(1), 1u);
  EXPECT_EQ(f.to_original(2), std::string_view::npos);  // inside the expansion of İ
  EXPECT_EQ(f.to_original(4), 3u);
  EXPECT_EQ(f.to_original(5), 4u);
  EXPECT_EQ(f.to_folded(3), 4u);
}

TEST(CharBefore, StepsOverWholeAndBrokenSequences) {
  const std::string s = "a\u00E9\U0001F600";
  EXPECT_EQ(char_before(s, s.size()).cp, U'\U0001F600');
  EXPECT_EQ(char_before(s, 3).cp, U'\u00E9');
  const std::string broken = "a\x80";
  const Char c = char_before(broken, 2);
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(c.start, 1u);
}

TEST(AppendBounded, RefusesPastTheLimit) {
  std::string out(kMaxResultBytes - 1, 'x');
  EXPECT_TRUE(append_bounded(out, "y"));
  EXPECT_FALSE(append_bounded(out, "z"));
  EXPECT_EQ(out.size(), kMaxResultBytes);
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
