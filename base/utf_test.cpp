#include "base/utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::base {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidityFollowsTheWellFormedTable) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii", "hello", true},
      {"two byte", "\xC3\xA9", true},
      {"three byte", "\xE2\x82\xAC", true},
      {"four byte", "\xF0\x9F\x98\x80", true},
      {"max code point", "\xF4\x8F\xBF\xBF", true},
      {"nul inside", std::string("a\0b", 3), true},
      {"lone continuation", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three byte", "\xE0\x80\xAF", false},
      {"overlong four byte", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above max", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"truncated at end", "ab\xE2\x82", false},
      {"FF byte", "\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
    EXPECT_EQ(utf8_to_utf16(c.bytes).has_value(), c.valid) << c.name;
  }
}

TEST(Utf8, RoundTripsThroughUtf16IncludingSurrogatePairs) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  auto u16 = utf8_to_utf16(text);
  ASSERT_TRUE(u16);
  EXPECT_EQ(*u16, (std::u16string{u'a', u'\u00E9', u'\u20AC', 0xD83D, 0xDE00, u'z'}));
  auto back = utf16_to_utf8(*u16);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, text);
}

TEST(Utf16, StrictRejectsUnpairedSurrogatesLossyReplacesThem) {
  const std::u16string lone_high = {u'a', 0xD83D, u'b'};
  const std::u16string lone_low = {0xDE00};
  const std::u16string reversed = {0xDE00, 0xD83D};
  for (const auto& s : {lone_high, lone_low, reversed}) {
    auto r = utf16_to_utf8(s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "invalid_utf16");
  }
  EXPECT_EQ(utf16_to_utf8_lossy(lone_high), "a" + kFffd + "b");
  EXPECT_EQ(utf16_to_utf8_lossy(reversed), kFffd + kFffd);
}

TEST(Utf16le, DecodesByteValuesLossily) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"ascii with terminator", {'h', 0, 'i', 0, 0, 0}, std::string("hi\0", 3)},
      {"odd trailing byte dropped", {'h', 0, 'i', 0, 'x'}, "hi"},
      {"single byte only", {'x'}, ""},
      {"euro sign", {0xAC, 0x20}, "\xE2\x82\xAC"},
      {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"lone high then ascii", {0x3D, 0xD8, 'a', 0}, kFffd + "a"},
      {"high surrogate cut by odd byte", {0x3D, 0xD8, 0x00}, kFffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16le_bytes_to_utf8_lossy(c.bytes), c.want) << c.name;
  }
}

TEST(Utf8, RepairReplacesMaximalSubparts) {
  // The example of U+FFFD substitution from the Unicode standard (Table 3-8).
  const std::string bytes = "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64";
  EXPECT_EQ(repair_utf8(bytes), "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d");
  EXPECT_EQ(repair_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
  EXPECT_EQ(repair_utf8("\xED\xA0\x80"), kFffd + kFffd + kFffd);
  EXPECT_TRUE(is_valid_utf8(repair_utf8("\xFF\xFE\xC0\xAF\xF4\x90")));
}

TEST(Ascii, CaseInsensitiveEqualityTouchesOnlyAsciiLetters) {
  EXPECT_TRUE(ascii_iequals("Content-Type", "content-TYPE"));
  EXPECT_FALSE(ascii_iequals("abc", "abcd"));
  EXPECT_FALSE(ascii_iequals("[", "{"));  // 0x5B and 0x7B differ by 0x20 but are not letters
  EXPECT_FALSE(ascii_iequals("\xC3\xA9", "\xC3\x89"));
  EXPECT_EQ(ascii_lower("MiXeD-1"), "mixed-1");
}

TEST(Utf16, LossyFromUtf8ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"across planes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00e9\u20ac\U0001F600"},
      {"stray continuation byte", "a\x80" "b", u"a\ufffdb"},
      {"truncated sequence", "a\xE2\x82", u"a\ufffd"},
      {"overlong slash", "\xC0\xAF", u"\ufffd\ufffd"},
      {"encoded surrogate", "\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16_lossy(c.utf8), c.expected) << c.name;
}

}  // namespace
}  // namespace zuvo::base
