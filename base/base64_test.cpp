#include "base/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo::base {
namespace {

using enum Base64Alphabet;
using enum Base64Padding;

TEST(Base64, Rfc4648Vectors) {
  struct Case {
    std::string plain, padded;
  };
  const std::vector<Case> cases = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    std::string unpadded = c.padded.substr(0, c.padded.find('='));
    EXPECT_EQ(base64_encode(c.plain), c.padded);
    EXPECT_EQ(base64_encode(c.plain, standard, false), unpadded);
    EXPECT_EQ(base64_decode_to_string(c.padded).value_or("<error>"), c.plain);
    EXPECT_EQ(base64_decode_to_string(unpadded, standard, none).value_or("<error>"), c.plain);
    EXPECT_EQ(base64_decode_to_string(c.padded, standard, optional).value_or("<error>"), c.plain);
    EXPECT_EQ(base64_decode_to_string(unpadded, standard, optional).value_or("<error>"), c.plain);
  }
}

TEST(Base64, AlphabetsDifferInTheLastTwoCharacters) {
  const std::vector<std::uint8_t> bytes = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(bytes, standard), "+/+/");
  EXPECT_EQ(base64_encode(bytes, url_safe), "-_-_");
  EXPECT_EQ(base64_decode("-_-_", url_safe).value(), bytes);
  EXPECT_EQ(base64_decode("+/+/", standard).value(), bytes);
}

TEST(Base64, StrictDecodeRejects) {
  struct Case {
    const char* name;
    std::string text;
    Base64Alphabet alphabet;
    Base64Padding padding;
  };
  const std::vector<Case> cases = {
      {"url chars in standard", "-_-_", standard, required},
      {"standard chars in url-safe", "+/+/", url_safe, required},
      {"missing padding", "Zg", standard, required},
      {"one of two pads", "Zg=", standard, required},
      {"padding when none allowed", "Zg==", standard, none},
      {"too much padding", "Zm8==", standard, optional},
      {"padding in the middle", "Zg==Zg==", standard, required},
      {"non-canonical trailing bits (one byte)", "Zh==", standard, required},
      {"non-canonical trailing bits (two bytes)", "Zm9=", standard, required},
      {"non-canonical unpadded", "Zh", url_safe, none},
      {"single leftover character", "Zm9vY", standard, none},
      {"leading space", " Zm9v", standard, required},
      {"inner newline", "Zm9v\nYmFy", standard, required},
      {"trailing newline", "Zm9v\n", standard, optional},
      {"nul byte", std::string("Zm9v\0", 5), standard, required},
      {"non-ascii", "Zm9v\xC3\xA9", standard, required},
  };
  for (const auto& c : cases) {
    auto r = base64_decode(c.text, c.alphabet, c.padding);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, "invalid_base64") << c.name;
  }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < 300; ++n) {
    for (auto alphabet : {standard, url_safe}) {
      for (bool pad : {true, false}) {
        auto text = base64_encode(bytes, alphabet, pad);
        auto back = base64_decode(text, alphabet, pad ? required : none);
        ASSERT_TRUE(back) << n;
        ASSERT_EQ(*back, bytes) << n;
      }
    }
    bytes.push_back(static_cast<std::uint8_t>(n * 7 + 3));
  }
}

}  // namespace
}  // namespace zuvo::base
