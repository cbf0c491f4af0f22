#include "base/error.h"

#include <gtest/gtest.h>

namespace zuvo::base {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail("invalid_digit", std::string(1, c));
  return c - '0';
}

TEST(Error, CarriesCodeAndMessageThroughExpected) {
  EXPECT_EQ(parse_digit('7').value(), 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (Error{"invalid_digit", "x"}));
}

}  // namespace
}  // namespace zuvo::base
