#include "core/identity/session/session_binding.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace zuvo::core::identity {
namespace {

InstallationUuid uuid() { return *parse_installation_uuid("0123abcd-4567-89ef-0123-456789abcdef"); }

std::string text_of_bytes(std::string_view bytes) {
  return "tse1:" + base::base64_encode(bytes, base::Base64Alphabet::url_safe, false);
}

TEST(InstallationUuid, ParsesOnlyTheCanonicalLowerCaseForm) {
  const auto parsed = parse_installation_uuid("0123abcd-4567-89ef-0123-456789abcdef");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->bytes[0], 0x01);
  EXPECT_EQ(parsed->bytes[15], 0xef);
  EXPECT_EQ(to_text(*parsed), "0123abcd-4567-89ef-0123-456789abcdef");
  for (const char* bad : {"0123ABCD-4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123-456789abcdeF",
                          "{0123abcd-4567-89ef-0123-456789abcdef}", "0123abcd456789ef0123456789abcdef",
                          "0123abcd-4567-89ef-0123-456789abcde", "0123abcd-4567-89ef-0123-456789abcdeg"}) {
    const auto refused = parse_installation_uuid(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().code, "invalid_installation_uuid");
  }
}

TEST(SessionBinding, AnonymousIdentityIsTwentyFiveBytes) {
  const SessionIdentity identity{uuid(), AnonymousScope{}, 1};
  const std::string bytes = session_binding_bytes(identity);
  ASSERT_EQ(bytes.size(), 25u);
  EXPECT_EQ(bytes[0], '\x00');
  EXPECT_EQ(bytes.substr(17), std::string("\0\0\0\0\0\0\0\x01", 8));
  const std::string text = session_binding_text(identity);
  EXPECT_TRUE(text.starts_with("tse1:"));
  EXPECT_EQ(parse_session_binding_text(text), identity);
}

TEST(SessionBinding, VerifiedIdentityRoundTripsAtTheLengthLimits) {
  const SessionIdentity identity{uuid(), VerifiedScope{std::string(32, 'e'), std::string(64, 's')},
                                 0x0102030405060708ull};
  const std::string bytes = session_binding_bytes(identity);
  EXPECT_EQ(bytes[0], '\x01');
  EXPECT_EQ(bytes.size(), 1u + 16 + 1 + 32 + 1 + 64 + 8);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x01\x02\x03\x04\x05\x06\x07\x08");
  EXPECT_EQ(parse_session_binding_text(session_binding_text(identity)), identity);
}

TEST(SessionBinding, RefusesMalformedTexts) {
  const SessionIdentity anonymous{uuid(), AnonymousScope{}, 7};
  const std::string good = session_binding_bytes(anonymous);
  std::string tag_two = good;
  tag_two[0] = '\x02';
  std::string long_env = std::string("\x01", 1) + good.substr(1, 16) + "\x21" + std::string(33, 'e') + "\x01s" +
                         good.substr(17);
  std::string zero_env = std::string("\x01", 1) + good.substr(1, 16) + std::string("\x01\0", 2) + "\x01s" +
                         good.substr(17);
  std::string bad_utf8 = std::string("\x01", 1) + good.substr(1, 16) + "\x01\xff\x01s" + good.substr(17);
  std::string padded = session_binding_text(anonymous);
  padded += "==";
  struct Case {
    const char* name;
    std::string text;
    const char* code;
  };
  const Case cases[] = {
      {"padding", padded, "invalid_account_epoch"},
      {"tag 2", text_of_bytes(tag_two), "invalid_account_epoch"},
      {"generation of 9 bytes", text_of_bytes(good + "\x01"), "invalid_account_epoch"},
      {"generation of 7 bytes", text_of_bytes(good.substr(0, 24)), "invalid_account_epoch"},
      {"environment of 33 bytes", text_of_bytes(long_env), "invalid_account_epoch"},
      {"environment not UTF-8", text_of_bytes(bad_utf8), "invalid_account_epoch"},
      {"environment with a zero byte", text_of_bytes(zero_env), "invalid_environment"},
      {"standard alphabet", "tse1:" + base::base64_encode(std::string(25, '\xff'), base::Base64Alphabet::standard, false),
       "invalid_account_epoch"},
      {"wrong prefix", "tse2:" + session_binding_text(anonymous).substr(5), "invalid_account_epoch"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_session_binding_text(c.text);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace zuvo::core::identity
