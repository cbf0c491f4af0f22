#include "core/desktop_dictation/correction/word_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {
namespace {

TEST(WordListsTest, CompiledInListsHaveTheirSizes) {
  const std::string_view text = everyday_words_text();
  EXPECT_EQ(text.size(), 121'980u);
  EXPECT_EQ(everyday_word_count(), 12'777u);
  EXPECT_EQ(common_first_name_count(), 266u);

  // Every line ends with CR LF, and 1,663 of the words hold an apostrophe.
  std::size_t lines = 0;
  std::size_t with_apostrophe = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string_view::npos);
    ASSERT_GT(end, start);
    EXPECT_EQ(text[end - 1], '\r');
    const std::string_view line = text.substr(start, end - 1 - start);
    if (!line.starts_with("#") && line.find('\'') != std::string_view::npos) ++with_apostrophe;
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(with_apostrophe, 1'663u);
  EXPECT_GT(lines, 12'777u);  // the comment block comes first
}

struct MembershipCase {
  const char* word;
  bool everyday;
};

TEST(WordListsTest, EverydayWordsWithApostrophesAndPossessives) {
  const MembershipCase cases[] = {
      {"their", true},
      {"abbreviation's", true},
      {"you're", true},
      {"you\u2019re", true},  // apostrophes are straightened first
      {"zone's", true},
      {"Zone", false},  // no lower-casing inside
      {"colour", true},  // British spelling
      {"color", true},   // American spelling
      {"sec", true},     // abbreviation
      {"mr", true},
      {"aardvark's", true},  // not listed itself: looked up as "aardvark"
      {"anya", false},
      {"kubernetes", false},
      {"'s", false},
      {"", false},
      {"café", false},  // only ASCII words are listed
  };
  for (const MembershipCase& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(is_everyday_word(c.word), c.everyday);
  }
}

TEST(WordListsTest, PossessiveFallbackIsUsedOnlyWhenTheFormIsNotListed) {
  // "aardvark's" is not a line of the list; the lookup falls back to "aardvark".
  const std::string_view text = everyday_words_text();
  EXPECT_EQ(text.find("\naardvark's\r\n"), std::string_view::npos);
  EXPECT_NE(text.find("\naardvark\r\n"), std::string_view::npos);
  EXPECT_TRUE(is_everyday_word("aardvark's"));
  EXPECT_FALSE(is_everyday_word("aardvar's"));
}

TEST(WordListsTest, FirstNamesNumbersAndDates) {
  for (const char* name :
       {"aaron", "abigail", "alex", "bob", "chris", "elizabeth", "jon", "liz", "mike", "sarah", "zoe", "john"}) {
    EXPECT_TRUE(is_common_first_name(name)) << name;
  }
  for (const char* other : {"anya", "anja", "Mike", "jones", "# very", ""}) {
    EXPECT_FALSE(is_common_first_name(other)) << other;
  }
  for (const char* number : {"zero", "nineteen", "ninety", "billion", "fifth", "half", "dozen", "noon", "midnight"}) {
    EXPECT_TRUE(is_number_word(number)) << number;
  }
  EXPECT_FALSE(is_number_word("sixth"));
  EXPECT_FALSE(is_number_word("Two"));
  for (const char* date : {"monday", "sunday", "january", "may", "december", "today", "tonight", "am", "pm"}) {
    EXPECT_TRUE(is_date_or_time_word(date)) << date;
  }
  EXPECT_FALSE(is_date_or_time_word("weekend"));
  EXPECT_FALSE(is_date_or_time_word("Monday"));
}

TEST(WordListsTest, ConcurrentFirstCallersSeeTheWholeList) {
  std::vector<std::thread> threads;
  std::vector<int> found(8, 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    threads.emplace_back([&found, i] { found[i] = is_everyday_word("zone") && is_common_first_name("zoe"); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(std::all_of(found.begin(), found.end(), [](int f) { return f == 1; }));
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
