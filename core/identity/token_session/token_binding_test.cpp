#include "core/identity/token_session/token_binding.h"

#include <gtest/gtest.h>

namespace zuvo::core::identity {
namespace {

const std::string kBinding = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

TEST(TokenBinding, RecordTextIsExact) {
  // SHA-256("abc"), FIPS 180-2.
  EXPECT_EQ(token_binding_record("abc", kBinding),
            "{\"tokenDigest\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\",\"binding\":\"" +
                kBinding + "\"}");
}

TEST(TokenBinding, VerifiesOnlyTheSameTokenAndACanonicalBinding) {
  const std::string record = token_binding_record("rt_secret", kBinding);
  EXPECT_EQ(verify_token_binding("rt_secret", record), kBinding);
  EXPECT_EQ(verify_token_binding("rt_other", record), std::nullopt);
  EXPECT_EQ(verify_token_binding("rt_secret", token_binding_record("rt_secret", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")),
            std::nullopt);
  const std::string digest = sha256_hex("rt_secret");
  for (const std::string& bad : {std::string("not json"), std::string("[]"), "{\"tokenDigest\":\"" + digest + "\"}",
                                "{\"tokenDigest\":\"" + digest + "\",\"binding\":7}",
                                "{\"tokenDigest\":\"" + std::string(64, '0') + "\",\"binding\":\"" + kBinding + "\"}"}) {
    EXPECT_EQ(verify_token_binding("rt_secret", bad), std::nullopt) << bad;
  }
}

TEST(TokenBinding, TerminalRefreshFailures) {
  struct Case {
    int status;
    const char* code;
    bool terminal;
  };
  const Case cases[] = {
      {401, "invalid_grant", true},          {400, "invalid_grant", true},
      {403, "invalid_grant", false},         {500, "invalid_grant", false},
      {400, "user_not_found", true},         {400, "session_expired", true},
      {401, "session_not_found", true},      {401, "refresh_token_not_found", true},
      {400, "refresh_token_already_used", true}, {400, "rate_limited", false},
      {400, "INVALID_GRANT", false},         {400, "invalid_grant ", false},
      {400, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_terminal_refresh_failure(c.status, c.code), c.terminal) << c.status << " " << c.code;
  }
}

TEST(UuidText, CanonicalLowerCaseOnly) {
  EXPECT_TRUE(sync_is_uuid_text(kBinding));
  std::string moved = kBinding;
  std::swap(moved[8], moved[9]);  // hyphen at position 9
  for (const std::string& bad : {moved, std::string("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), "{" + kBinding + "}",
                                kBinding.substr(1), std::string("0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d"),
                                std::string("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4g")}) {
    EXPECT_FALSE(sync_is_uuid_text(bad)) << bad;
  }
}

}  // namespace
}  // namespace zuvo::core::identity
