#include "text-spacing/needs_leading_space.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvo::text_spacing {
namespace {

struct Case {
  std::string context;
  std::string insertion;
  bool space;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "context '" << c.context << "' insertion '" << c.insertion << "'";
}

class NeedsLeadingSpace : public ::testing::TestWithParam<Case> {};

TEST_P(NeedsLeadingSpace, Decides) {
  const Case& c = GetParam();
  EXPECT_EQ(needs_leading_space(c.context, c.insertion), c.space);
}

INSTANTIATE_TEST_SUITE_P(
    EmptyAndWhiteSpace, NeedsLeadingSpace,
    ::testing::Values(Case{"", "word", false}, Case{"word", "", false},
                      Case{"Hello", "world", true}, Case{"Hello ", "world", false},
                      Case{"Hello\t", "world", false}, Case{"Hello\u00A0", "world", false},
                      Case{"Hello", " world", false}, Case{"Hello", "\u3000world", false},
                      Case{"Hello\r\n", "world", false}, Case{"Hello\r", "world", false},
                      Case{"Hello\u2028", "world", false}, Case{"Hello\u200B", "world", true},
                      Case{"Hello\u00AD\uFEFF", "world", true}, Case{"\u200B", "world", false},
                      Case{std::string("Hello\0", 6), "world", true}));

INSTANTIATE_TEST_SUITE_P(
    Punctuation, NeedsLeadingSpace,
    ::testing::Values(Case{"Hello", ", world", false}, Case{"Hello", ".", false},
                      Case{"Hello", ")", false}, Case{"Hello", "\u2026", false},
                      Case{"Hello", "\u061F", false}, Case{"Hello", "\u0964", false},
                      Case{"great", ":-)", true}, Case{"great", ";-(", true},
                      Case{"great", ":-", false}, Case{"great", ":", false},
                      Case{"(", "note", false}, Case{"[", "x", false},
                      Case{"\u201C", "quote", false}, Case{"\u00BF", "Qu\u00E9", false},
                      Case{"Hello.", "Next", true}, Case{"a", "-b", false}, Case{"a", "- b", true},
                      Case{"a", "--", true}));

INSTANTIATE_TEST_SUITE_P(Quotes, NeedsLeadingSpace,
                         ::testing::Values(Case{"said \"", "hi", false}, Case{"\"", "hi", false},
                                           Case{"(\"", "hi", false},
                                           Case{"said \"hi\"", "then", true},
                                           Case{"rock'", "n", true}, Case{"Hello", "\"", false},
                                           Case{"Hello", "\"world", true},
                                           Case{"Hello", "\" then", false},
                                           Case{"Hello", "\"\"", false}, Case{"John", "'s", false},
                                           Case{"John", "'s car", false}, Case{"John", "'S", false},
                                           Case{"say", "'stop'", true}, Case{"say", "'", false}));

INSTANTIATE_TEST_SUITE_P(Elision, NeedsLeadingSpace,
                         ::testing::Values(Case{"l'", "homme", false}, Case{"L'", "homme", false},
                                           Case{"de l\u2019", "eau", false},
                                           Case{"jusqu'", "ici", false},
                                           Case{"dell'", "anno", false}, Case{"qu'", "il", false},
                                           Case{"rock'", "n", true}, Case{"2l'", "x", true},
                                           Case{"_l'", "x", true}, Case{"-l'", "x", false},
                                           Case{"bell'", "x", true}));

INSTANTIATE_TEST_SUITE_P(NumbersAndSigns, NeedsLeadingSpace,
                         ::testing::Values(Case{"3.", "14", false}, Case{"1,", "000", false},
                                           Case{"10:", "30", false}, Case{"Step 3.", "Next", true},
                                           Case{"end.", "5", true}, Case{"costs $", "5", false},
                                           Case{"$", "5", false}, Case{"USD$", "5", true},
                                           Case{"\u20AC", "5", false},
                                           Case{"well-", "known", false}, Case{"a -", "b", true},
                                           Case{"2024\u2013", "25", false}, Case{"#", "tag", false},
                                           Case{"@", "name", false}, Case{"snake_", "case", false},
                                           Case{"C:\\", "dir", false}, Case{"a/", "b", false}));

INSTANTIATE_TEST_SUITE_P(ListMarkers, NeedsLeadingSpace,
                         ::testing::Values(Case{"-", "x", true}, Case{"notes\n  *", "item", true},
                                           Case{"\u2022", "item", true}, Case{"+", "item", true},
                                           Case{"a\n--", "x", false}, Case{"x -", "y", true}));

INSTANTIATE_TEST_SUITE_P(
    Addresses, NeedsLeadingSpace,
    ::testing::Values(
        Case{"ftp://host/", "docs", false}, Case{"see ftp://host/", "docs", false},
        // A slash glues whatever follows, even words; the address rule matters for its other signs.
        Case{"ftp://host/", "more words", false}, Case{"https://host/?a=1&", "b=2", false},
        Case{"https://host/?a=1&", "more words", true}, Case{"https://host:", "8080", false},
        Case{"file.", "txt", true}, Case{"mail me at ann@example.", "com", false},
        Case{"https://a.b/?q", "x", true}, Case{"https://a.b/?q=", "x", false},
        Case{"ann@host", "x", true}));

INSTANTIATE_TEST_SUITE_P(
    Scripts, NeedsLeadingSpace,
    ::testing::Values(Case{"\u4F60\u597D", "\u4E16\u754C", false},
                      Case{"Hello", "\u4E16\u754C", false}, Case{"\u4F60\u597D", "world", false},
                      Case{"Hello", "\u3002", false}, Case{"Hello", "\uFF01", false},
                      Case{"\u0E2A\u0E27\u0E31\u0E2A", "x", false}, Case{"Hello", "\u0F40", false},
                      Case{"\u0F40", "x", true}, Case{"\uC548\uB155", "\uD558\uC138\uC694", true},
                      Case{"\u0645\u0631\u062D\u0628\u0627", "\u060C", false},
                      Case{"\u0645\u0631\u062D\u0628\u0627", "\u0628\u0643", true},
                      Case{"\u0928\u092E\u0938\u094D\u0924\u0947", "\u0964", false},
                      Case{"\u0928\u092E\u0938\u094D\u0924\u0947",
                           "\u0926\u0941\u0928\u093F\u092F\u093E", true},
                      Case{"\U00020000", "x", false}));

INSTANTIATE_TEST_SUITE_P(CombiningMarks, NeedsLeadingSpace,
                         ::testing::Values(Case{"e\u0301", "x", true}, Case{".\u0301", "x", false},
                                           Case{"\u0301", "x", false},
                                           Case{"\u0301\u0301", "x", false},
                                           Case{"\u4F60\u0301", "x", false}));

TEST(NeedsLeadingSpaceBroken, InvalidUtf8NeverCrashes) {
  EXPECT_TRUE(needs_leading_space("abc\xC3", "x"));
  EXPECT_TRUE(needs_leading_space("abc", "\xE4\xBD"));
  EXPECT_TRUE(needs_leading_space("\xF0\x9F", "x"));
  EXPECT_FALSE(needs_leading_space("\x80\x80\x80\x80 ", "x"));
}

}  // namespace
}  // namespace zuvo::text_spacing
