#include "desktop/my_words_windows/word_lists.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

TEST(KeyDisplayName, NamesByCode) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {12, "VK 0x0C"}, {123, "F12"}, {105, "Num9"}, {255, "VK 0xFF"}, {65, "A"}, {48, "0"},
      {160, "Left Shift"}, {192, "`"}, {220, "\\"}, {222, "'"}, {135, "F24"}, {136, "VK 0x88"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(key_display_name(code), name) << code;
}

TEST(RecentStageLines, KeepsNewest400AndShows150) {
  RecentStageLines lines;
  for (int i = 0; i < 401; ++i) lines.remember(i, "stage", std::to_string(i), false, 0);
  const auto shown = lines.recent();
  ASSERT_EQ(shown.size(), 150u);
  EXPECT_EQ(shown.front().detail, "400");
  EXPECT_EQ(shown.back().detail, "251");
  lines.clear();
  EXPECT_TRUE(lines.recent().empty());
}

TEST(RecentStageLines, PlainAndSlowFlags) {
  RecentStageLines lines;
  lines.remember(1, "paste", "", true, 1000);
  lines.remember(2, "TyPe words", "", true, 1001);
  lines.remember(3, "injection", "", false, 5000);
  const auto shown = lines.recent();
  EXPECT_FALSE(shown[0].plain);
  EXPECT_FALSE(shown[0].slow);  // not timed
  EXPECT_FALSE(shown[1].plain);
  EXPECT_TRUE(shown[1].slow);
  EXPECT_TRUE(shown[2].plain);
  EXPECT_FALSE(shown[2].slow);
}

TEST(WordsOfText, TrimsPunctuationAndRepeats) {
  EXPECT_EQ(words_of_text("\xE2\x80\x9CHello,\xE2\x80\x9D world hello!"), (std::vector<std::string>{"hello", "world"}));
  EXPECT_EQ(words_of_text(" ... \xC3\x84pfel\xE2\x80\xA6\xC2\xA0x "), (std::vector<std::string>{"\xC3\xA4pfel", "x"}));
}

TEST(SyncedFieldText, OnlyStringValues) {
  const auto fields = nlohmann::json::parse(R"({"a": {"state": "value", "value": "x"}, "b": {"state": "inherit", "value": "x"},
                                               "c": {"state": "value", "value": 5}})");
  EXPECT_EQ(synced_field_text(fields, "a"), "x");
  EXPECT_FALSE(synced_field_text(fields, "b"));
  EXPECT_FALSE(synced_field_text(fields, "c"));
  EXPECT_FALSE(synced_field_text(fields, "d"));
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
