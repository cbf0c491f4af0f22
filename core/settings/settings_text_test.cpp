#include "core/settings/settings_text.h"

#include <gtest/gtest.h>

namespace zuvo::core::settings {
namespace {

TEST(SettingsText, AsciiCaseFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ascii_iequals("privacyMode", "PRIVACYMODE"));
  EXPECT_FALSE(ascii_iequals("privacyMode", "privacyMode2"));
  EXPECT_FALSE(ascii_iequals("\xC3\x84", "\xC3\xA4"));  // Ä and ä
  EXPECT_FALSE(ascii_iequals("a_", "A\x7F"));
}

TEST(SettingsText, Utf16Length) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA4\xE2\x82\xAC"), 2u);   // ä €
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80x"), 3u);      // U+1F600 then x
}

TEST(SettingsText, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space(" \t de \r\n"), "de");
  EXPECT_EQ(trim_white_space("\xC2\xA0" "de" "\xE3\x80\x80"), "de");  // no-break and ideographic space
  EXPECT_EQ(trim_white_space("a b"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
}

TEST(SettingsText, UnicodeLowerCase) {
  EXPECT_EQ(unicode_lower("DataPolicy"), "datapolicy");
  EXPECT_EQ(unicode_lower("\xC3\x84"), "\xC3\xA4");
  EXPECT_EQ(unicode_lower("\xCE\xA3"), "\xCF\x83");  // Σ alone lowers to σ
}

}  // namespace
}  // namespace zuvo::core::settings
