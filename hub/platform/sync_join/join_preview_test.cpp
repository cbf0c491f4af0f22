#include "hub/platform/sync_join/join_preview.h"

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

const std::string kCode = "0123abcd-4567ef01-89abcdef-00000000-ffffffff-a1b2c3d4-e5f60718-9a0b1c2d";

json preview_reply(json changes = json::object()) {
  json preview = {{"comparison_method", "sha256-256"},
                  {"comparison_code", kCode},
                  {"role", "candidate"},
                  {"attempt_id", "att-42"},
                  {"expires_at_ms", 1700000000000},
                  {"device_name", "Kitchen PC"}};
  for (auto& [key, value] : changes.items()) {
    if (value == "<drop>") preview.erase(key);
    else preview[key] = value;
  }
  return json{{"preview", preview}, {"ok", true}};
}

JoinState earlier() { return JoinState{"att-old", true, "old-code"}; }

TEST(JoinPreview, AcceptedPreviewFillsTheJoinState) {
  JoinState state = earlier();
  const auto reply = preview_reply();
  auto got = read_join_preview(state, reply);
  ASSERT_TRUE(got.has_value()) << got.error().code;
  EXPECT_EQ(*got, reply.at("preview"));  // unread members come back unchanged
  EXPECT_EQ(state.attempt_id, "att-42");
  EXPECT_FALSE(state.approver);
  EXPECT_EQ(state.comparison_code, kCode);
  EXPECT_EQ(state.comparison_code.size(), 71u);

  ASSERT_TRUE(read_join_preview(state, preview_reply({{"role", "approver"}})).has_value());
  EXPECT_TRUE(state.approver);
}

TEST(JoinPreview, RefusalsLeaveTheJoinStateAlone) {
  std::string upper = kCode;
  upper[3] = 'A';
  std::string moved_dash = kCode;
  std::swap(moved_dash[8], moved_dash[9]);
  std::string other_separator = kCode;
  other_separator[17] = '_';
  struct Case {
    const char* name;
    json reply;
    const char* code;
  };
  const Case cases[] = {
      {"upper-case digit", preview_reply({{"comparison_code", upper}}), "unsupported_security_comparison"},
      {"70 characters", preview_reply({{"comparison_code", kCode.substr(1)}}), "unsupported_security_comparison"},
      {"72 characters", preview_reply({{"comparison_code", kCode + "0"}}), "unsupported_security_comparison"},
      {"dash at 9", preview_reply({{"comparison_code", moved_dash}}), "unsupported_security_comparison"},
      {"other separator", preview_reply({{"comparison_code", other_separator}}), "unsupported_security_comparison"},
      {"spaces", preview_reply({{"comparison_code", std::string(71, ' ')}}), "unsupported_security_comparison"},
      {"other method", preview_reply({{"comparison_method", "sha256-128"}}), "unsupported_security_comparison"},
      {"method not a string", preview_reply({{"comparison_method", 256}}), "unsupported_security_comparison"},
      {"no method", preview_reply({{"comparison_method", "<drop>"}}), "unsupported_security_comparison"},
      {"no code", preview_reply({{"comparison_code", "<drop>"}, {"comparison_method", "md5"}}), "malformed_response"},
      {"code not a string", preview_reply({{"comparison_code", 7}}), "malformed_response"},
      {"role observer", preview_reply({{"role", "observer"}}), "malformed_response"},
      {"no role", preview_reply({{"role", "<drop>"}}), "malformed_response"},
      {"attempt a number", preview_reply({{"attempt_id", 42}}), "malformed_response"},
      {"no attempt", preview_reply({{"attempt_id", "<drop>"}}), "malformed_response"},
      {"no preview", json{{"ok", true}}, "malformed_response"},
      {"preview an array", json{{"preview", json::array()}}, "malformed_response"},
      {"reply an array", json::array({preview_reply()}), "malformed_response"},
  };
  for (const auto& c : cases) {
    JoinState state = earlier();
    auto got = read_join_preview(state, c.reply);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().code, c.code) << c.name;
    EXPECT_EQ(state.attempt_id, "att-old") << c.name;
    EXPECT_TRUE(state.approver) << c.name;
    EXPECT_EQ(state.comparison_code, "old-code") << c.name;
  }
}

}  // namespace
}  // namespace zuvo::hub::platform
