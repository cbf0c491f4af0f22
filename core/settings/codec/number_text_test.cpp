#include "core/settings/codec/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace zuvo::core::settings::codec {
namespace {

TEST(JsonNumberTextFromF64, Table) {
  struct Case {
    double x;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {0.1, "0.1"},
      {100, "100"},
      {1e21, "1E+21"},
      {-2.5e-5, "-2.5E-5"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {0.00123, "0.00123"},
      {1.5e-7, "1.5E-7"},
      {123.45, "123.45"},
      {1200, "1200"},
      {1, "1"},
      {-1.5, "-1.5"},
      {1e16, "10000000000000000"},
      {1.5e16, "15000000000000000"},
      {1e17, "1E+17"},
      {1.25e17, "1.25E+17"},
      {9007199254740992.0, "9007199254740992"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_number_text_from_f64(c.x), c.text);
  }
}

TEST(JsonNumberTextFromF64, ReadsBackAsTheSameDouble) {
  for (double x : {0.1, 1e21, -2.5e-5, 1.0 / 3, 5e-324, 2.2250738585072014e-308, 1e300,
                   123456.789, -9.999999999999999e22}) {
    const auto text = json_number_text_from_f64(x);
    const auto back = json_number_as_f64(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, x) << text;
  }
}

TEST(IntegerText, Table) {
  EXPECT_EQ(json_number_text_from_i64(0), "0");
  EXPECT_EQ(json_number_text_from_i64(-1), "-1");
  EXPECT_EQ(json_number_text_from_i64(std::numeric_limits<std::int64_t>::min()),
            "-9223372036854775808");
  EXPECT_EQ(json_number_text_from_i64(std::numeric_limits<std::int64_t>::max()),
            "9223372036854775807");
  EXPECT_EQ(decimal_text_u64(0), "0");
  EXPECT_EQ(decimal_text_u64(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

TEST(JsonNumberAsF64, Table) {
  struct Case {
    std::string_view text;
    std::optional<double> x;
  };
  const std::vector<Case> cases = {
      {"1.5", 1.5},
      {"1E+2", 100},
      {"1.50", 1.5},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"5e-324", 5e-324},
      {"1e-400", 0.0},  // below the smallest double: nearest is zero
      {"0.0000e999999999999999999", 0.0},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      {"-Infinity", std::nullopt},
      {"inf", std::nullopt},
      {"+1", std::nullopt},
      {"01", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_number_as_f64(c.text), c.x);
  }
  const auto neg_zero = json_number_as_f64("-0");
  ASSERT_TRUE(neg_zero);
  EXPECT_TRUE(std::signbit(*neg_zero));
  const auto neg_tiny = json_number_as_f64("-1e-400");
  ASSERT_TRUE(neg_tiny);
  EXPECT_TRUE(std::signbit(*neg_tiny));
  EXPECT_EQ(*neg_tiny, 0.0);
}

}  // namespace
}  // namespace zuvo::core::settings::codec
