#include "desktop/dictation_socket/wire_format.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::dictation_socket {
namespace {

TEST(WireFormatTest, SentTextsAreExact) {
  EXPECT_EQ(kStopMessage, R"({"type":"stop"})");
  EXPECT_EQ(kStopMessage.size(), 15u);
  EXPECT_EQ(build_ping_message("t1").value(), R"({"type":"ping","nonce":"t1"})");
  EXPECT_EQ(build_auth_message("tok\"en", "n-1").value(), R"({"type":"auth","token":"tok\"en","nonce":"n-1"})");
}

TEST(WireFormatTest, NonceRules) {
  struct Case {
    std::string nonce;
    bool valid;
  };
  const Case cases[] = {
      {"t1", true},
      {std::string(128, 'n'), true},
      {std::string(129, 'n'), false},
      {"", false},
      {"   ", false},
      {"a\tb", false},
      {"a\x7f", false},
      {"a\xc2\x85", false},  // U+0085
      {"a\xc2\xa0z", true},  // U+00A0 is not a control character
      {"\xff", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_nonce(c.nonce), c.valid) << c.nonce;
    EXPECT_EQ(build_ping_message(c.nonce).has_value(), c.valid) << c.nonce;
    if (!c.valid) {
      EXPECT_EQ(build_ping_message(c.nonce).error().code, "invalid_ping");
      EXPECT_EQ(build_auth_message("tok", c.nonce).error().code, "invalid_auth");
    }
  }
}

TEST(WireFormatTest, AuthTokenLimits) {
  EXPECT_TRUE(build_auth_message(std::string(65536, 't'), "n"));
  for (const std::string& token : {std::string(65537, 't'), std::string(), std::string(" \t")}) {
    auto built = build_auth_message(token, "n");
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().code, "invalid_auth");
  }
}

TEST(WireFormatTest, UpgradeHeaderRules) {
  EXPECT_TRUE(is_valid_upgrade_token(std::string(16377, 'a')));
  EXPECT_FALSE(is_valid_upgrade_token(std::string(16378, 'a')));
  EXPECT_FALSE(is_valid_upgrade_token("  "));
  EXPECT_TRUE(is_valid_upgrade_token("a\tb"));
  EXPECT_FALSE(is_valid_upgrade_token("a\r\nX-Evil: 1"));
  EXPECT_FALSE(is_valid_header_value("a\x7f"));
  for (std::string_view channel : {"developer", "beta", "stable"}) EXPECT_TRUE(is_known_build_channel(channel));
  for (std::string_view channel : {"development", "internal", "Beta", ""}) EXPECT_FALSE(is_known_build_channel(channel));
}

TEST(WireFormatTest, HostBinding) {
  struct Case {
    std::string binding;
    std::string address;
    std::string code;  // empty: passes
  };
  const Case cases[] = {
      {"https://speech.example", "wss://speech.example/v1/realtime", ""},
      {"https://speech.example:443/x", "wss://speech.example/v1/realtime", ""},
      {"https://Speech.Example", "wss://speech.example/v1/realtime", ""},
      {"https://speech.example:8443", "wss://speech.example/v1/realtime", "host_binding_mismatch"},
      {"https://speech.example", "wss://other.example/v1/realtime", "host_binding_mismatch"},
      {"http://speech.example", "wss://speech.example/v1/realtime", "host_binding_mismatch"},
      {"https://speech.example", "ws://speech.example/v1/realtime", "host_binding_mismatch"},
      {"https://user:pw@speech.example", "wss://speech.example/v1/realtime", "host_binding_mismatch"},
      {"https://speech.example", "wss://u@speech.example/v1/realtime", "host_binding_mismatch"},
      {"not a url", "wss://speech.example/v1/realtime", "invalid_host"},
      {"https://speech.example", "::", "invalid_target"},
  };
  for (const auto& c : cases) {
    auto checked = check_host_binding(c.binding, c.address);
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << c.binding << " " << c.address;
    } else {
      ASSERT_FALSE(checked) << c.binding << " " << c.address;
      EXPECT_EQ(checked.error().code, c.code) << c.binding << " " << c.address;
    }
  }
}

TEST(WireFormatTest, RefusedUpgradeLabels) {
  struct Case {
    int status;
    bool cancelled;
    std::string_view label;
  };
  for (const Case& c : {Case{401, false, "authorization_refused"}, Case{403, false, "forbidden"},
                        Case{407, false, "proxy_authentication_required"}, Case{302, false, "redirect_refused"},
                        Case{300, false, "redirect_refused"}, Case{503, false, "http_refused"},
                        Case{400, true, "http_refused"}, Case{200, false, "unknown"}, Case{600, true, "cancelled"}}) {
    EXPECT_EQ(upgrade_failure_label(c.status, c.cancelled), c.label) << c.status;
  }
}

TEST(WireFormatTest, StartMessageChecks) {
  const std::string take = "take-1";
  struct Case {
    std::string text;
    std::string code;  // empty: accepted
    bool cleanup_on = false;
    bool custom_style = false;
  };
  const Case cases[] = {
      {R"({"type":"start","takeId":"take-1"})", ""},
      {R"({"type":"start","protocol":"zuvo.realtime.v1","cleanupLevel":"light","takeId":"take-1"})", "", true},
      {R"({"type":"start","cleanupLevel":"off","takeId":"take-1"})", ""},
      {R"({"type":"start","customStyle":{"schemaVersion":2},"takeId":"take-1"})", "", false, true},
      {R"({"type":"start","customStyle":null,"backendOverride":null,"takeId":"take-1"})", ""},
      {R"({"type":"start","backendOverride":{"version":1,"backend":"soniox"},"takeId":"take-1"})", ""},
      {R"({"type":"stop","takeId":"take-1"})", "invalid_start"},
      {R"([1])", "invalid_start"},
      {R"({"type":"start","takeId":"take-2"})", "invalid_start"},
      {R"({"type":"start"})", "invalid_start"},
      {R"({"type":"start","protocol":"zuvo.realtime.v2","takeId":"take-1"})", "unsupported_realtime_schema"},
      {R"({"type":"start","cleanupLevel":"max","takeId":"take-1"})", "invalid_cleanup_level"},
      {R"({"type":"start","lists":"yes","takeId":"take-1"})", "invalid_lists"},
      {R"({"type":"start","backendOverride":{"version":2,"backend":"mai"},"takeId":"take-1"})", "invalid_backend_override"},
      {R"({"type":"start","backendOverride":{"version":1,"backend":"other"},"takeId":"take-1"})", "invalid_backend_override"},
      {R"({"type":"start","customStyle":{"schemaVersion":3},"takeId":"take-1"})", "invalid_custom_style"},
      {R"({"type":"start","customStyle":"x","takeId":"take-1"})", "invalid_custom_style"},
  };
  for (const auto& c : cases) {
    auto checked = check_start_message(c.text, take, /*uses_custom_style=*/true);
    if (c.code.empty()) {
      ASSERT_TRUE(checked) << c.text << " " << checked.error().code;
      EXPECT_EQ(checked->cleanup_on, c.cleanup_on) << c.text;
      EXPECT_EQ(checked->custom_style, c.custom_style) << c.text;
    } else {
      ASSERT_FALSE(checked) << c.text;
      EXPECT_EQ(checked.error().code, c.code) << c.text;
    }
  }
  // The schema version matters only when the take uses a custom style.
  EXPECT_TRUE(check_start_message(R"({"type":"start","customStyle":{},"takeId":"take-1"})", take, false));
  std::string huge = R"({"type":"start","takeId":"take-1","pad":")";
  huge += std::string(kMaxStartBytes - huge.size() - 2, 'x') + "\"}";
  EXPECT_TRUE(check_start_message(huge, take, false));
  huge.insert(huge.size() - 2, "x");
  EXPECT_EQ(check_start_message(huge, take, false).error().code, "invalid_start");
  const std::string long_id(129, 'i');
  EXPECT_FALSE(check_start_message(R"({"type":"start","takeId":")" + long_id + "\"}", long_id, false));
}

TEST(WireFormatTest, StartSampleRate) {
  EXPECT_EQ(start_sample_rate(R"({"sampleRate":16000})"), 16000u);
  EXPECT_EQ(start_sample_rate(R"({"sampleRate":384000})"), 384000u);
  for (const char* text : {R"({"sampleRate":384001})", R"({"sampleRate":0})", R"({"sampleRate":-5})",
                           R"({"sampleRate":16000.5})", R"({"sampleRate":"16000"})", "{}", "nope"}) {
    EXPECT_FALSE(start_sample_rate(text)) << text;
  }
}

TEST(WireFormatTest, ControlFailures) {
  struct Case {
    std::string text;
    std::string code;
  };
  const Case cases[] = {
      {"not json", "invalid_control"},
      {"[1,2]", "invalid_control"},
      {R"({"kind":"pong"})", "invalid_control"},
      {R"({"type":5})", "invalid_control"},
      {"{\"type\":\"pong\",\"nonce\":\"\xff\"}", "invalid_control"},
      {R"({"type":"hello"})", "unknown_control"},
      {R"({"type":"authenticated"})", "invalid_authenticated"},
      {R"({"type":"authenticated","expiresAt":0})", "invalid_authenticated"},
      {R"({"type":"authenticated","expiresAt":-3})", "invalid_authenticated"},
      {R"({"type":"authenticated","expiresAt":12.5})", "invalid_authenticated"},
      {R"({"type":"authenticated","expiresAt":12,"nonce":""})", "invalid_authenticated"},
      {R"({"type":"authenticated","expiresAt":12,"nonce":7})", "invalid_authenticated"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_server_control(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().code, c.code) << c.text;
  }
}

TEST(WireFormatTest, ControlSizeLimit) {
  std::string text = R"({"type":"final","pad":")";
  text += std::string(kMaxControlBytes - text.size() - 2, 'x') + "\"}";
  ASSERT_EQ(text.size(), 262144u);
  EXPECT_TRUE(parse_server_control(text));
  text.insert(text.size() - 2, "x");
  EXPECT_EQ(parse_server_control(text).error().code, "control_too_large");
}

TEST(WireFormatTest, ControlMembers) {
  auto authenticated = parse_server_control(R"({"type":"authenticated","expiresAt":1700000000,"nonce":"n1"})");
  ASSERT_TRUE(authenticated);
  EXPECT_EQ(std::get<control::Authenticated>(*authenticated).expires_at, 1700000000);
  EXPECT_EQ(std::get<control::Authenticated>(*authenticated).nonce, "n1");

  auto pong = std::get<control::Pong>(parse_server_control(R"({"type":"pong","nonce":"t3","authenticated":true})").value());
  EXPECT_EQ(pong.nonce, "t3");
  EXPECT_TRUE(pong.authenticated);
  EXPECT_FALSE(std::get<control::Pong>(parse_server_control(R"({"type":"pong"})").value()).authenticated);

  struct Stamp {
    std::string text;
    std::optional<std::string> value;
  };
  const std::string long_ticket = "tkt1." + std::string(1020, 'a');  // 1,025 bytes
  for (const Stamp& c : {Stamp{R"({"type":"admitted","ticket":"tkt1.abc"})", "tkt1.abc"},
                         Stamp{R"({"type":"admitted","ticket":"tkt1.a"})", "tkt1.a"},
                         Stamp{R"({"type":"admitted","ticket":"tkt1."})", std::nullopt},
                         Stamp{R"({"type":"admitted","ticket":"abc.tkt1"})", std::nullopt},
                         Stamp{R"({"type":"admitted","ticket":"tkt1.a b"})", std::nullopt},
                         Stamp{R"({"type":"admitted","ticket":")" + long_ticket + "\"}", std::nullopt},
                         Stamp{R"({"type":"admitted"})", std::nullopt}}) {
    auto parsed = parse_server_control(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(std::get<control::Admitted>(*parsed).ticket, c.value) << c.text;
  }
  EXPECT_EQ(std::get<control::Receipt>(parse_server_control(R"({"type":"receipt","receipt":"rcp1.x"})").value()).receipt,
            "rcp1.x");
  EXPECT_FALSE(
      std::get<control::Receipt>(parse_server_control(R"({"type":"receipt","receipt":"tkt1.x"})").value()).receipt);

  struct Budget {
    std::string value;
    std::optional<std::int64_t> budget;
  };
  for (const Budget& c : {Budget{"500", 500}, Budget{"30000", 30000}, Budget{"499", std::nullopt},
                          Budget{"30001", std::nullopt}, Budget{"1000.5", std::nullopt}, Budget{"\"900\"", std::nullopt}}) {
    auto parsed = parse_server_control(R"({"type":"ready","terminalBudgetMs":)" + c.value + "}");
    ASSERT_TRUE(parsed) << c.value;
    EXPECT_EQ(std::get<control::Ready>(*parsed).terminal_budget_ms, c.budget) << c.value;
  }

  auto partial = std::get<control::Partial>(
      parse_server_control(R"({"type":"partial","confirmedPrefix":"Hello","volatileTail":7,"isFinal":true})").value());
  EXPECT_EQ(partial.confirmed_prefix, "Hello");
  EXPECT_EQ(partial.volatile_tail, "");
  EXPECT_TRUE(partial.is_final);
  EXPECT_FALSE(partial.terminal_snapshot);

  auto error = std::get<control::Error>(
      parse_server_control(R"({"type":"error","error":{"type":"auth","code":"token_expired","message":"m"}})").value());
  EXPECT_TRUE(error.well_formed);
  EXPECT_EQ(error.code, "token_expired");
  EXPECT_FALSE(std::get<control::Error>(parse_server_control(R"({"type":"error","error":{"code":"x"}})").value()).well_formed);

  for (const char* kind : {"final", "result", "usage_report_result", "receipt_ack_result"}) {
    EXPECT_TRUE(parse_server_control(std::string(R"({"type":")") + kind + "\"}")) << kind;
  }
}

TEST(WireFormatTest, ServiceErrorCodes) {
  EXPECT_EQ(realtime_error_code("token_expired_2"), "token_expired_2");
  EXPECT_EQ(realtime_error_code(std::string(64, 'a')), std::string(64, 'a'));
  for (const std::string& code : {std::string(), std::string(65, 'a'), std::string("Bad"), std::string("a-b")}) {
    EXPECT_EQ(realtime_error_code(code), "realtime_error") << code;
  }
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
