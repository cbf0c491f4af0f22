#include "base/time.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::base {
namespace {

TEST(Time, UnixMsRoundsTowardThePast) {
  using namespace std::chrono;
  EXPECT_EQ(unix_ms(system_clock::time_point(microseconds(1'999))), 1);
  EXPECT_EQ(unix_ms(system_clock::time_point(microseconds(-1))), -1);
  EXPECT_EQ(unix_ms(from_unix_ms(1'714'564'800'123)), 1'714'564'800'123);
}

TEST(Time, FormatsUtcWithAndWithoutMilliseconds) {
  struct Case {
    std::int64_t ms;
    const char* with_ms;
    const char* without;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
      {1'714'564'800'123, "2024-05-01T12:00:00.123Z", "2024-05-01T12:00:00Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z", "2000-02-29T00:00:00Z"},
      {-1, "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z"},
      {INT64_MAX, "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z"},
      {-62'167'219'200'000, "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339_ms(c.ms), c.with_ms) << c.ms;
    EXPECT_EQ(format_rfc3339(c.ms), c.without) << c.ms;
  }
}

TEST(Time, ParsesOffsetsFractionsAndLeapSeconds) {
  struct Case {
    const char* text;
    std::int64_t ms;
  };
  const std::vector<Case> cases = {
      {"2024-05-01T12:00:00Z", 1'714'564'800'000},
      {"2024-05-01T12:00:00.123Z", 1'714'564'800'123},
      {"2024-05-01t12:00:00.1z", 1'714'564'800'100},
      {"2024-05-01T12:00:00.123999999Z", 1'714'564'800'123},
      {"2024-05-01T14:30:00+02:30", 1'714'564'800'000},
      {"2024-05-01T06:00:00-06:00", 1'714'564'800'000},
      {"2024-05-01T12:00:00-00:00", 1'714'564'800'000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"1970-01-01T00:59:59.5+01:00", -500},
      {"2000-02-29T00:00:00Z", 951'782'400'000},
      {"2016-12-31T23:59:60Z", 1'483'228'799'999},
      {"2016-12-31T23:59:60.5Z", 1'483'228'799'999},
      {"2017-01-01T00:59:60+01:00", 1'483'228'799'999},  // the same leap second, local time
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message;
    EXPECT_EQ(*r, c.ms) << c.text;
  }
}

TEST(Time, RejectsMalformedText) {
  const std::vector<std::string> bad = {
      "",
      "2024-05-01",
      "2024-05-01T12:00:00",          // no offset
      "2024-05-01 12:00:00Z",         // space separator
      "2024-5-01T12:00:00Z",
      "24-05-01T12:00:00Z",
      "2024-05-01T12:00Z",            // no seconds
      "2024-05-01T12:00:00.Z",        // empty fraction
      "2024-05-01T12:00:00.1234567891Z",
      "2024-05-01T12:00:00+0200",
      "2024-05-01T12:00:00+02",
      "2024-05-01T12:00:00+24:00",
      "2024-05-01T12:00:00+02:60",
      "2024-05-01T12:00:00ZZ",
      "2024-05-01T12:00:00Z ",
      " 2024-05-01T12:00:00Z",
      "2024-13-01T12:00:00Z",
      "2024-00-01T12:00:00Z",
      "2024-04-31T12:00:00Z",
      "2023-02-29T12:00:00Z",
      "1900-02-29T12:00:00Z",
      "2024-05-00T12:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T12:60:00Z",
      "2024-05-01T12:00:61Z",
      "2024-05-01T12:00:60Z",         // leap second not at the end of a UTC day
      "2016-12-31T23:59:60+01:00",    // 22:59:60 UTC
      "2024-05-01T12:00:00\xEF\xBC\x9A""00Z",
      "+2024-05-01T12:00:00Z",
      "２024-05-01T12:00:00Z",
  };
  for (const auto& text : bad) {
    auto r = parse_rfc3339(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().code, "invalid_timestamp");
  }
}

TEST(Time, FormatAndParseRoundTripAcrossCalendarEdges) {
  for (std::int64_t ms = -62'167'219'200'000; ms < 253'402'300'799'999; ms += 7'777'777'777'777 / 13) {
    auto back = parse_rfc3339(format_rfc3339_ms(ms));
    ASSERT_TRUE(back) << ms;
    ASSERT_EQ(*back, ms);
  }
  for (std::int64_t days = -800'000; days < 3'000'000; days += 97) {
    const CivilDate d = civil_from_days(days);
    ASSERT_EQ(days_from_civil(d.year, d.month, d.day), days);
  }
}

}  // namespace
}  // namespace zuvo::base
