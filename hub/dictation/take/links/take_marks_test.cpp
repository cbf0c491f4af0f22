#include "hub/dictation/take/links/take_marks.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/dictation/take/links/token_status.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take {
namespace {

using S = TakeStage;

TakeMarks marks_of(std::vector<std::pair<S, std::uint64_t>> pairs) {
  TakeMarks m;
  for (auto [stage, ms] : pairs) set_mark(m, stage, ms);
  return m;
}

TEST(LatencyLine, StepsTotalsAndLabels) {
  struct Case {
    const char* name;
    std::vector<std::pair<S, std::uint64_t>> pairs;
    const char* label;
    const char* line;
  };
  const Case cases[] = {
      {"each step from the one before",
       {{S::key_up, 0}, {S::stop_sent, 40}, {S::final_received, 350}, {S::paste_posted, 420}},
       "g7",
       "take=g7  key-up 0  stop-sent 40  final-received 310  paste-posted 70  total 420"},
      {"a re-recorded stage keeps its place",
       {{S::key_up, 0}, {S::stop_sent, 40}, {S::final_received, 350}, {S::stop_sent, 55}},
       "g7",
       "take=g7  key-up 0  stop-sent 55  final-received 295  total 350"},
      {"recording order, negative steps as 0",
       {{S::key_up, 0}, {S::inject, 500}, {S::stt, 200}},
       "G12",
       "take=g12  key-up 0  inject 500  stt 0  total 200"},
      {"empty list without a label", {}, "", "total 0"},
      {"no label", {{S::resolved, 9}}, "", "resolved 9  total 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(latency_line(marks_of(c.pairs), c.label), c.line) << c.name;
}

TEST(LatencyLine, WholeMillisecondsNeverBelowZero) {
  using namespace std::chrono;
  EXPECT_EQ(whole_ms(seconds(2) + nanoseconds(999'999)), 2000u);
  EXPECT_EQ(whole_ms(milliseconds(1234) + microseconds(999)), 1234u);
  EXPECT_EQ(whole_ms(-milliseconds(5)), 0u);
}

TEST(TokenStatusLine, ReadsTheTokenAndWhatWasHandedOut) {
  os::ManualClock clock;
  const auto now = clock.monotonic_now();
  using namespace std::chrono;

  TokenRecord none;
  none.handed = TokenHanded{3, now};
  EXPECT_EQ(token_status_line(none, now), "token none");
  EXPECT_EQ(clock_offset(none), std::nullopt);

  TokenRecord plain;
  plain.token = TokenFacts{7, now + milliseconds(90'400), std::nullopt};
  EXPECT_EQ(token_status_line(plain, now), "token r=7 left=90s");
  EXPECT_EQ(clock_offset(plain), std::nullopt);

  TokenRecord offset;
  offset.token = TokenFacts{7, std::nullopt, -2.6};
  EXPECT_EQ(token_status_line(offset, now), "token r=7 left=unknown clock-offset=-3s");
  EXPECT_EQ(clock_offset(offset), -2.6);

  TokenRecord expired;
  expired.token = TokenFacts{8, now - seconds(5), 1.2};
  expired.handed = TokenHanded{6, now - milliseconds(12'700)};
  EXPECT_EQ(token_status_line(expired, now), "token r=8 left=0s clock-offset=+1s handed=r6 12s ago");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
