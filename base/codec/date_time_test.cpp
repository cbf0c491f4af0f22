#include "base/codec/date_time.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::base::codec {
namespace {

struct Finalized {
  DateTime at;
  std::optional<DateTime> seen;
  static constexpr std::string_view record_name = "Finalized";
  static constexpr auto fields = std::tuple{field<&Finalized::at>("at"), field<&Finalized::seen>("seen", nullable)};
};

TEST(DateTimeField, ReadsInstantsWithOffsets) {
  struct Good {
    std::string_view text;
    std::int64_t unix_ms;
    std::int32_t offset;
    std::string_view written;
  };
  const Good good[] = {
      {R"("2024-05-23T10:00:00Z")", 1716458400000, 0, R"("2024-05-23T10:00:00Z")"},
      {R"("2024-05-23T12:00:00+02:00")", 1716458400000, 120, R"("2024-05-23T12:00:00+02:00")"},
      {R"("2024-05-23T04:30:00.250-05:30")", 1716458400250, -330, R"("2024-05-23T04:30:00.250-05:30")"},
      {R"("2024-05-23t10:00:00z")", 1716458400000, 0, R"("2024-05-23T10:00:00Z")"},
  };
  for (const auto& g : good) {
    auto v = read_json_text<DateTime>(g.text);
    ASSERT_TRUE(v) << g.text << " " << v.error().text();
    EXPECT_EQ(v->unix_ms, g.unix_ms) << g.text;
    EXPECT_EQ(v->offset_minutes, g.offset) << g.text;
    EXPECT_EQ(write_json(*v), g.written);
  }
}

TEST(DateTimeField, Refusals) {
  struct Bad {
    std::string_view text;
    std::string_view error;
  };
  const Bad bad[] = {
      {R"({"at":"2024-05-23"})", "expected T at line 1 column 18"},
      {R"({"at":"2024-05-23T10:00:00"})", "missing offset at line 1 column 27"},
      {R"({"at":"2024-02-30T10:00:00Z"})", "day out of range at line 1 column 28"},
      {R"({"at":5})", "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 7"},
      {R"({"at":null})", "invalid type: unit value, expected an RFC 3339 formatted date and time string at line 1 column 10"},
  };
  for (const auto& b : bad) {
    auto r = read_json_text<Finalized>(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().text(), b.error);
  }
  auto v = read_json_value<Finalized>(nlohmann::json::parse(R"({"at":"2024-05-23","seen":null})"));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "expected T");
  auto ok = read_json_value<Finalized>(nlohmann::json::parse(R"({"at":"2024-05-23T10:00:00Z","seen":null})"));
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->seen);
}

}  // namespace
}  // namespace zuvo::base::codec
