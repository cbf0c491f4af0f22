#include "hub/dictation/local_rewrite/local_rewrite.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation {
namespace {

TEST(ClockContext, EnglishDateAndTwelveHourTime) {
  const std::pair<CivilTime, ClockContext> cases[] = {
      {{2026, 12, 16, 15, 5}, {"December 16, 2026", "3:05 PM"}},
      {{2024, 1, 2, 0, 0}, {"January 2, 2024", "12:00 AM"}},
      {{2024, 7, 31, 12, 59}, {"July 31, 2024", "12:59 PM"}},
      {{2024, 3, 9, 11, 7}, {"March 9, 2024", "11:07 AM"}},
      {{2024, 0, 1, 23, 30}, {"January 1, 2024", "11:30 PM"}},
      {{2024, 13, 1, 1, 1}, {"December 1, 2024", "1:01 AM"}},
  };
  for (const auto& [now, want] : cases) EXPECT_EQ(clock_context_from(now), want) << want.date;
  const ClockContext real = clock_context();
  EXPECT_FALSE(real.date.empty());
  EXPECT_TRUE(real.time.ends_with(" AM") || real.time.ends_with(" PM")) << real.time;
}

// Replaces "{date}" and "{time}" snippets; gives nothing when there is none.
class SnippetRewrite final : public TextRewrite {
 public:
  std::optional<std::string> rewrite_text(std::string_view text, const ClockContext& clock) const override {
    std::string out(text);
    bool changed = false;
    for (const auto& [token, value] : {std::pair{std::string("{date}"), clock.date}, {"{time}", clock.time}}) {
      for (auto at = out.find(token); at != std::string::npos; at = out.find(token)) {
        out.replace(at, token.size(), value);
        changed = true;
      }
    }
    if (!changed) return std::nullopt;
    return out;
  }
};

TEST(RewriteTextLocally, RewriteOrTheTextUnchanged) {
  SnippetRewrite rewrite;
  int reads = 0;
  auto now = [&] {
    ++reads;
    return CivilTime{2025, 2, 3, 9 + reads, 15};  // a later read would show another hour
  };
  EXPECT_EQ(rewrite_text_locally(rewrite, "at {time} on {date}, again {time}", now),
            "at 10:15 AM on February 3, 2025, again 10:15 AM");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(rewrite_text_locally(rewrite, "  plain text \n", now), "  plain text \n");
  EXPECT_EQ(rewrite_text_locally(rewrite, "", now), "");
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(rewrite_text_locally(rewrite, with_nul, now), with_nul);
}

}  // namespace
}  // namespace zuvo::hub::dictation
