#include "core/dictation/cleanup/cleanup_prompt.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/dictation/cleanup/blanks.h"

namespace zuvo::core::dictation::cleanup {
namespace {

TEST(CleanupSystemPrompt, IsTheFixedText) {
  const std::string_view prompt = cleanup_system_prompt();
  EXPECT_EQ(prompt.size(), 5807u);
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 58);
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\r'), 58);
  EXPECT_TRUE(std::all_of(prompt.begin(), prompt.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_TRUE(prompt.starts_with("You clean up dictated text. The user message is a JSON object. Its \"transcript\""));
  EXPECT_TRUE(prompt.ends_with("If there are no words, reply exactly: EMPTY\r\n"));
  EXPECT_NE(prompt.find("Output: For the trip next weekend we need:\r\n- Tents\r\n"), std::string_view::npos);
}

TEST(CleanupLanguageName, LooksUpThePrimaryTag) {
  struct Case { std::string_view tag; std::optional<std::string_view> name; };
  const Case cases[] = {
      {"en", "English"},   {"de-AT", "German"}, {"PT_br", "Portuguese"}, {"nb", "Norwegian"},
      {"no", "Norwegian"}, {"ca", "Catalan"},   {"zh-Hant", "Chinese"},  {"xx", std::nullopt},
      {"", std::nullopt},  {"english", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanup_language_name(c.tag), c.name) << c.tag;
}

TEST(BuildCleanupUserMessage, WritesOnlyTheKeysThatApply) {
  struct Case {
    const char* what;
    LocalCleanupOptions options;
    std::vector<std::string> terms;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", {.level = "standard", .language = "en"}, {}, R"({"language":"English","transcript":"hi there"})"},
      {"comma list", {.level = "standard", .language = "en-US, de"}, {},
       R"({"language":"English and German","transcript":"hi there"})"},
      {"three in a JSON array", {.language = R"(["en","de-AT","fr"])"}, {},
       R"({"language":"English, German and French","transcript":"hi there"})"},
      {"norwegian once", {.language = "nb no"}, {}, R"({"language":"Norwegian","transcript":"hi there"})"},
      {"unknown tag", {.language = "xx"}, {}, R"({"transcript":"hi there"})"},
      {"all keys", {.level = "polished", .language = "de", .destination = "email", .list_marker = "-"},
       {"Zuvo", "Ana \"A\""},
       R"({"language":"German","destination":"email","list_marker":"-","terms":["Zuvo","Ana \"A\""],"transcript":"hi there"})"},
      {"ai_prompt is not sent", {.language = "en", .destination = "ai_prompt"}, {},
       R"({"language":"English","transcript":"hi there"})"},
      {"other destination", {.language = "en", .destination = "Chat"}, {},
       R"({"language":"English","transcript":"hi there"})"},
      {"chat and document", {.destination = "document"}, {}, R"({"destination":"document","transcript":"hi there"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_cleanup_user_message("  hi there\n", c.options, c.terms), c.expected) << c.what;
  }
}

TEST(BuildCleanupUserMessage, EscapesTheTranscript) {
  EXPECT_EQ(build_cleanup_user_message("\u3000say \"hi\"\\\tnow\u00a0", {}, {}),
            "{\"transcript\":\"say \\\"hi\\\"\\\\\\tnow\"}");
  EXPECT_EQ(build_cleanup_user_message("Grüße", {}, {}), "{\"transcript\":\"Grüße\"}");
}

TEST(DominantScriptClass, LargestCountWithTheLowerIndexOnTies) {
  struct Case { std::array<std::size_t, 5> counts; std::size_t expected; };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0}, {{1, 5, 5, 0, 0}, 1}, {{3, 0, 0, 0, 4}, 4}, {{7, 7, 7, 7, 7}, 0}, {{0, 0, 2, 9, 9}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(dominant_script_class(c.counts), c.expected);
}

TEST(TrimBlanks, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_blanks(" \t\u2003a b\u3000\n"), "a b");
  EXPECT_EQ(trim_blanks("\u200bx\u200b"), "\u200bx\u200b");  // a format character is no blank
  EXPECT_EQ(trim_blanks("   "), "");
}

}  // namespace
}  // namespace zuvo::core::dictation::cleanup
