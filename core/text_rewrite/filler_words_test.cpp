#include "core/text_rewrite/filler_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

const std::vector<std::string>& english() {
  static const auto list = filler_list_for_take({}, true);
  return list;
}
const std::vector<std::string>& other_language() {
  static const auto list = filler_list_for_take({}, false);
  return list;
}

struct Case {
  std::string text;
  std::string expected;
};

void expect_removal(const std::vector<std::string>& fillers, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto out = remove_fillers(c.text, fillers);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text;
  }
}

TEST(RemoveFillers, HesitationsAndRepairs) {
  expect_removal(english(), {
                                {"Um, so we went", "so we went"},
                                {"That works. Um, so we went", "That works. So we went"},
                                {"That works.  Um,  so we went", "That works. So we went"},
                                {"That works. um, so we went", "That works. so we went"},
                                {"That works.\nUh, so", "That works.\nSo"},
                                {"Fine. Uh iPhone", "Fine. iPhone"},
                                {"Fine. Uh \u00E9t\u00E9", "Fine. \u00C9t\u00E9"},
                                {"I think uh we should", "I think we should"},
                                {"I think, uh, we should", "I think, we should"},
                                {"I said, um.", "I said."},
                                {"Done. Um. Next", "Done. Next"},
                                {"Done. Um... Next", "Done. Next"},
                                {"We go uh \u2014 now", "We go \u2014 now"},
                                {"We go uh\u2014 now", "We go now"},
                                {"We go uh- now", "We go now"},
                                {"Hmm, hmm, hmm.", ""},
                                {"uh um hmm", ""},
                                {"Uh. Um. Hmm!", ""},
                                {"UH, WE WENT", "WE WENT"},
                                {"er I think", "I think"},
                                {"so \u0445\u043C \u043D\u0443", "so \u043D\u0443"},
                                {"so \u0425\u041C", "so"},
                                {"uhm, umm, ok", "ok"},
                            });
}

TEST(RemoveFillers, KeepsFillersThatAreTalkedAbout) {
  expect_removal(english(),
                 {
                     {"She said \"um\" twice", "She said \"um\" twice"},
                     {"She said \u201Cuh\u201D twice", "She said \u201Cuh\u201D twice"},
                     {"She said 'uh' twice", "She said 'uh' twice"},
                     {"She said \u00ABuh\u00BB twice", "She said \u00ABuh\u00BB twice"},
                     {"the word um is a filler", "the word um is a filler"},
                     {"replace um with uh in the text", "replace um with uh in the text"},
                     {"the words um, uh and er are fillers", "the words um, uh and er are fillers"},
                     {"filler: um", "filler: um"},
                     {"x = uh", "x = uh"},
                     {"the term is uh", "the term is uh"},
                     {"the term is uh, right", "the term is right"},
                     {"I met Ah Kim", "I met Ah Kim"},
                     {"ER doctors", "ER doctors"},
                     {"uh-huh", "uh-huh"},
                     {"mm-uh", "mm-uh"},
                     {"uhh  double  spaces", "double spaces"},
                     {"no  fillers  here", "no  fillers  here"},
                     {"", ""},
                 });
}

TEST(RemoveFillers, MentionsEndWhereTheSentenceMovesOn) {
  expect_removal(english(),
                 {
                     // A capitalised word after the label ends the mention, so the filler goes.
                     {"filler: uh Then more", "filler: Then more"},
                     // The mention list stops at a word that is neither a comma nor a joiner.
                     {"the word um is used and uh we go", "the word um is used and we go"},
                     // Without a determiner before the meta word, it is not a mention.
                     {"word uh is here", "word is here"},
                     // A quotation with more than the word still protects its own fillers.
                     {"he said \"uh, no\" and uh left", "he said \"uh, no\" and left"},
                     // An escaped quote opens nothing.
                     {"a \\\"uh\\\" b", "a \\\"\\\" b"},
                 });
}

TEST(RemoveFillers, AmbiguousFillersNeedTheSwitch) {
  expect_removal(other_language(), {
                                       {"um er erm ah ahh", "um er erm ah ahh"},
                                       {"ich bin um drei da, uh", "ich bin um drei da,"},
                                   });
}

TEST(RemoveFillers, UserFillersIgnoreQuotesAndMentions) {
  const std::vector<std::string> fillers = {"like", "you know"};
  expect_removal(fillers, {
                              {"She said \"like\" twice", "She said \"\" twice"},
                              {"it was, you know, like great", "it was, great"},
                              {"the word like is a filler", "the word is a filler"},
                              {"unlike liked", "unlike liked"},
                              {"uh stays", "uh stays"},
                          });
}

TEST(FillerListForTake, OrderAndUserWords) {
  const auto list = filler_list_for_take({"UM", "like", "Hmm", "ok"}, false);
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.front(), "uh");
  EXPECT_EQ(list[12], "\u043C\u043C\u043C");
  EXPECT_EQ(list[13], "like");
  EXPECT_EQ(list[14], "ok");
  const auto english_list = filler_list_for_take({"like"}, true);
  ASSERT_EQ(english_list.size(), 19u);
  EXPECT_EQ(english_list[13], "um");
  EXPECT_EQ(english_list[18], "like");
}

TEST(FillerWords, BuiltinTest) {
  EXPECT_TRUE(is_builtin_filler("UHM"));
  EXPECT_TRUE(is_builtin_filler("Ahh"));
  EXPECT_TRUE(is_builtin_filler("\u0425\u041C"));
  EXPECT_FALSE(is_builtin_filler("like"));
  EXPECT_FALSE(is_builtin_filler(""));
  EXPECT_EQ(builtin_fillers().size() + ambiguous_fillers().size(), 18u);
}

TEST(FillerWords, MentionHelpers) {
  EXPECT_EQ(first_content_word(", uh um so"), "so");
  EXPECT_EQ(first_content_word("uh uh uh uh so"), std::nullopt);
  EXPECT_EQ(first_content_word("uh, so"), std::nullopt);
  EXPECT_EQ(first_content_word(""), std::nullopt);
  EXPECT_TRUE(ends_with_determiner("look at the"));
  EXPECT_TRUE(ends_with_determiner("THE big "));
  EXPECT_FALSE(ends_with_determiner("the big red"));
  EXPECT_FALSE(ends_with_determiner("the."));

  const std::string t = "um";
  EXPECT_TRUE(continues_as_mention(t + "", 2, true));
  EXPECT_FALSE(continues_as_mention("um", 2, false));
  EXPECT_FALSE(continues_as_mention("um Then", 2, true));
  EXPECT_FALSE(continues_as_mention("um I", 2, false));
  EXPECT_TRUE(continues_as_mention("um is a filler", 2, false));
  EXPECT_FALSE(continues_as_mention("um is a filler", 2, true));
  EXPECT_TRUE(continues_as_mention("um, uh", 2, false));
  EXPECT_TRUE(continues_as_mention("um, apples, uh", 2, false));
  EXPECT_FALSE(continues_as_mention("um, red apples, uh", 2, false));
  EXPECT_FALSE(continues_as_mention("um, , uh", 2, false));
  EXPECT_TRUE(continues_as_mention("um and I", 2, false));
  EXPECT_FALSE(continues_as_mention("um and Bob", 2, false));
  EXPECT_TRUE(continues_as_mention("um sounds odd", 2, false));
  EXPECT_FALSE(continues_as_mention("um then", 2, false));
  EXPECT_TRUE(continues_as_mention("um; x", 2, true));
}

TEST(RemoveFillers, FailsPastTheLimit) {
  // A capital moved to the next sentence can grow the text: U+0390 (2 bytes) upper-cases to
  // three characters (6 bytes), while "Uh " frees only 3.
  const std::string head = "a. Uh \u0390";
  std::string text = head + std::string(kMaxResultBytes - head.size(), 'x');
  const auto failed = remove_fillers(text, english());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "text_too_long");
  text.pop_back();
  text.pop_back();
  EXPECT_TRUE(remove_fillers(text, english()).has_value());
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
