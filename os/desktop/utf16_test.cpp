#include "os/desktop/utf16.h"

#include <gtest/gtest.h>

namespace zuvo::os {
namespace {

TEST(Utf16, RoundTripsTextAcrossPlanes) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const std::u16string units = to_utf16(text);
  EXPECT_EQ(units, u"a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(units.size(), 5u);  // the emoji takes two units
  EXPECT_EQ(to_utf8(units), text);
}

TEST(Utf16, ReplacesWhatIsNotText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"stray continuation byte", "a\x80" "b", u"a\ufffdb"},
      {"truncated sequence", "a\xE2\x82", u"a\ufffd"},
      {"overlong slash", "\xC0\xAF", u"\ufffd"},
      {"encoded surrogate", "\xED\xA0\x80", u"\ufffd"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\ufffd"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf16(c.utf8), c.expected) << c.name;

  EXPECT_EQ(to_utf8(std::u16string(1, char16_t(0xD83D)) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(to_utf8(std::u16string(1, char16_t(0xDE00))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zuvo::os
