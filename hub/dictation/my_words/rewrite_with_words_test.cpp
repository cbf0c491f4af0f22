#include "hub/dictation/my_words/rewrite_with_words.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::my_words {
namespace {

AccountWords words() {
  AccountWords w;
  w.compiled = true;
  w.compiled_corrections = {{"teh", "the"}};
  w.compiled_snippets = {{"today", "It is {{DATE}} at {{TIME}}"}, {"paste", "{{CLIPBOARD}}"}};
  w.fillers = {"um"};
  return w;
}

// A manual clock: 9 minutes past one in the afternoon on March 5, 2026.
const ClockContext kClock = clock_context_from(CivilTime{2026, 3, 5, 13, 9});

TEST(LocalDateTime, ClockTexts) {
  EXPECT_EQ(kClock, (ClockContext{"March 5, 2026", "1:09 PM"}));
  EXPECT_EQ(clock_context_from(CivilTime{2026, 3, 5, 0, 5}).time, "12:05 AM");
  EXPECT_EQ(clock_context_from(CivilTime{2026, 3, 5, 12, 0}).time, "12:00 PM");
}

TEST(WordsRewriteRequest, LanguageAndCodeSwitching) {
  const AccountWords none;
  const auto automatic = words_rewrite_request(none, "x", "  AuTo ", true, kClock);
  EXPECT_FALSE(automatic.contains("language"));
  EXPECT_FALSE(automatic["codeSwitching"]);
  EXPECT_EQ(automatic["corrections"], nlohmann::json::array());
  EXPECT_EQ(automatic["fillers"], nlohmann::json::array());
  const auto mixed = words_rewrite_request(none, "x", " en+de ", false, kClock);
  EXPECT_EQ(mixed["language"], "en+de");
  EXPECT_TRUE(mixed["codeSwitching"]);
  EXPECT_EQ(mixed["date"], "March 5, 2026");
}

TEST(RewriteWithWords, CorrectionsSnippetsAndFillers) {
  EXPECT_EQ(rewrite_with_words(words(), "today", "en", false, kClock), "It is March 5, 2026 at 1:09 PM");
  const auto corrected = rewrite_with_words(words(), "um I saw teh cat", "en", true, kClock);
  ASSERT_TRUE(corrected);
  EXPECT_EQ(corrected->find("um"), std::string::npos);
  EXPECT_NE(corrected->find("the cat"), std::string::npos);
  // A snippet that needs the clipboard gives nothing: the caller keeps its text.
  EXPECT_FALSE(rewrite_with_words(words(), "paste", "en", false, kClock));
}

TEST(PrepareOnlineText, AsksAgainWithTheClock) {
  EXPECT_EQ(prepare_online_text(words(), "today", kClock), "It is March 5, 2026 at 1:09 PM");
  EXPECT_FALSE(prepare_online_text(words(), "paste", kClock));
  EXPECT_EQ(prepare_online_text(words(), "plain words", kClock), "plain words");
}

}  // namespace
}  // namespace zuvo::hub::dictation::my_words
