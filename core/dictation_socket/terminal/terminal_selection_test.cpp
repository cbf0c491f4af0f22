#include "core/dictation_socket/terminal/terminal_selection.h"

#include <vector>

#include <gtest/gtest.h>

namespace zuvo::core::dictation_socket {
namespace {

using nlohmann::json;

SocketMessage msg(const char* text) { return read_control_message(json::parse(text)); }

std::string refusal(const TerminalSelection& s) {
  auto* r = std::get_if<selection::Refused>(&s);
  return r ? std::string(r->code) : "-";
}

const SocketTerminal& selected(const TerminalSelection& s) { return std::get<selection::Selected>(s).terminal; }

SocketTerminal error_terminal(std::string code, std::string kind, std::uint8_t cls, bool auth = false) {
  SocketTerminal t;
  t.code = std::move(code);
  t.kind = std::move(kind);
  t.terminal_class = cls;
  t.auth_failure = auth;
  return t;
}

TEST(TerminalSelection, OrdinaryTakeSequence) {
  SocketTakeState state;
  state.cleanup_requested = true;
  auto ready = select_take_terminal(
      state, msg(R"({"type":"ready","terminalBudgetMs":8000,"recognitionBudgetMs":10001,"cleanupAccepted":true})"),
      StopState::not_sent);
  EXPECT_EQ(std::get<selection::Ready>(ready), (selection::Ready{true, false, 8000, std::nullopt}));

  auto partial = select_take_terminal(
      state, msg(R"({"type":"partial","confirmedPrefix":"Hello ","volatileTail":"wor"})"), StopState::not_sent);
  EXPECT_EQ(std::get<selection::Partial>(partial), (selection::Partial{false, "Hello ", "wor"}));

  // Out of order: a final before the stop went out, or when the order is not known.
  auto final_msg = msg(R"({"type":"final","text":"Hello world.","cleanupAccepted":true,"cleanupApplied":true,)"
                       R"("receipt":"pending","cleanupReason":"tone fix","cleanupModel":" m-1 ","cleanupMs":12.9})");
  EXPECT_EQ(refusal(select_take_terminal(state, final_msg, StopState::not_sent)), "final_before_stop");
  EXPECT_EQ(refusal(select_take_terminal(state, final_msg, StopState::order_unknown)), "stop_order_unknown");
  EXPECT_FALSE(state.terminal);

  // The stop goes out; the final snapshot partial is kept as the raw transcript.
  auto snapshot = select_take_terminal(
      state,
      msg(R"({"type":"partial","confirmedPrefix":"Hello world","volatileTail":"","isFinal":true,"terminalSnapshot":true})"),
      StopState::sent);
  EXPECT_TRUE(std::get<selection::Partial>(snapshot).stored);
  EXPECT_EQ(state.snapshot_text, "Hello world");

  auto chosen = select_take_terminal(state, final_msg, StopState::sent);
  const auto& t = selected(chosen);
  EXPECT_EQ(t.kind, "ok");
  EXPECT_EQ(t.text, "Hello world.");
  EXPECT_EQ(t.raw_transcript, "Hello world");
  EXPECT_EQ(t.code, std::nullopt);
  EXPECT_EQ(t.terminal_class, 0);
  EXPECT_TRUE(t.cleanup_accepted && t.cleanup_applied && t.awaits_receipt);
  EXPECT_FALSE(t.cleanup_pending || t.original_missing || t.auth_failure);
  EXPECT_EQ(t.cleanup_reason_text, "tone fix");
  EXPECT_EQ(t.cleanup.reason, std::nullopt);  // a blank is not a code character
  EXPECT_EQ(t.cleanup.model, "m-1");
  EXPECT_EQ(t.cleanup.elapsed_ms, 12u);
  EXPECT_EQ(state.terminal, t);

  // Everything after the terminal is refused and the terminal stays.
  for (const char* late : {R"({"type":"final","text":"again"})", R"({"type":"partial","confirmedPrefix":"x"})",
                           R"({"type":"error","error":{"type":"forbidden","code":"x","message":"m"}})",
                           R"({"type":"ready"})"}) {
    EXPECT_EQ(refusal(select_take_terminal(state, msg(late), StopState::sent)), "terminal_already_selected") << late;
  }
  EXPECT_EQ(state.terminal, t);
}

TEST(TerminalSelection, DropMidTakeLeavesNoTerminal) {
  SocketTakeState state;
  // The line drops after a partial and a passing error: nothing was selected, so a later
  // connection can still bring the take's final.
  select_take_terminal(state, msg(R"({"type":"partial","confirmedPrefix":"Hi"})"), StopState::not_sent);
  auto limited = select_take_terminal(
      state, msg(R"({"type":"error","error":{"type":"rate_limited","code":"slow_down","message":"m"}})"),
      StopState::sent);
  EXPECT_EQ(std::get<selection::Failure>(limited).terminal, error_terminal("slow_down", "rate_limited", 7));
  EXPECT_FALSE(state.terminal);
  EXPECT_FALSE(state.snapshot_text);

  auto chosen = select_take_terminal(state, msg(R"({"type":"final","text":"Hi there"})"), StopState::sent);
  EXPECT_EQ(selected(chosen).text, "Hi there");
  EXPECT_EQ(selected(chosen).raw_transcript, "Hi there");  // cleanup not applied: the text itself
}

TEST(TerminalSelection, Partials) {
  struct Case {
    const char* text;
    StopState stop;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {R"({"type":"partial","confirmedPrefix":"a","volatileTail":"b","isFinal":true,"terminalSnapshot":true})",
       StopState::sent, "ab"},
      {R"({"type":"partial","confirmedPrefix":"a","isFinal":true,"terminalSnapshot":true})", StopState::sent, "a"},
      {R"({"type":"partial","confirmedPrefix":"","isFinal":true,"terminalSnapshot":true})", StopState::sent,
       std::nullopt},
      {R"({"type":"partial","confirmedPrefix":"","volatileTail":"","isFinal":true,"terminalSnapshot":true})",
       StopState::sent, ""},
      {R"({"type":"partial","confirmedPrefix":"a","volatileTail":null,"isFinal":true,"terminalSnapshot":true})",
       StopState::sent, std::nullopt},
      {R"({"type":"partial","volatileTail":"b","isFinal":true,"terminalSnapshot":true})", StopState::sent,
       std::nullopt},
      {R"({"type":"partial","confirmedPrefix":"a","isFinal":true,"terminalSnapshot":true})", StopState::not_sent,
       std::nullopt},
      {R"({"type":"partial","confirmedPrefix":"a","isFinal":true})", StopState::sent, std::nullopt},
      {R"({"type":"partial","confirmedPrefix":"a","terminalSnapshot":true})", StopState::sent, std::nullopt},
  };
  for (const auto& c : cases) {
    SocketTakeState state;
    auto p = std::get<selection::Partial>(select_take_terminal(state, msg(c.text), c.stop));
    EXPECT_EQ(p.stored, c.stored.has_value()) << c.text;
    EXPECT_EQ(state.snapshot_text, c.stored) << c.text;
  }
  // Only the first snapshot is kept.
  SocketTakeState state;
  state.snapshot_text = "first";
  auto p = select_take_terminal(
      state, msg(R"({"type":"partial","confirmedPrefix":"b","isFinal":true,"terminalSnapshot":true})"), StopState::sent);
  EXPECT_FALSE(std::get<selection::Partial>(p).stored);
  EXPECT_EQ(state.snapshot_text, "first");
}

TEST(TerminalSelection, ReadyBudgetsAndOverride) {
  const std::pair<const char*, std::optional<std::uint32_t>> terminal_budgets[] = {
      {"499", std::nullopt}, {"500", 500}, {"30000", 30000}, {"30001", std::nullopt},
      {"1500.5", std::nullopt}, {"1500.0", 1500}, {"-600", std::nullopt}, {"\"800\"", std::nullopt},
  };
  for (const auto& [value, want] : terminal_budgets) {
    SocketTakeState state;
    auto r = select_take_terminal(
        state, msg((std::string(R"({"type":"ready","terminalBudgetMs":)") + value + "}").c_str()), StopState::not_sent);
    EXPECT_EQ(std::get<selection::Ready>(r).terminal_budget_ms, want) << value;
  }
  SocketTakeState state;
  auto r = select_take_terminal(state, msg(R"({"type":"ready","recognitionBudgetMs":1,"cleanupPending":1})"),
                                StopState::not_sent);
  EXPECT_EQ(std::get<selection::Ready>(r), (selection::Ready{false, false, std::nullopt, 1}));

  const std::pair<const char*, bool> overrides[] = {
      {R"({"type":"ready","backendOverride":{"version":1,"backend":"b2"}})", true},
      {R"({"type":"ready","backendOverride":{"version":1.0,"backend":"b2"}})", true},
      {R"({"type":"ready","backendOverride":{"version":2,"backend":"b2"}})", false},
      {R"({"type":"ready","backendOverride":{"version":1,"backend":"b1"}})", false},
      {R"({"type":"ready","backendOverride":{"version":1}})", false},
      {R"({"type":"ready"})", false},
  };
  for (const auto& [text, ok] : overrides) {
    SocketTakeState s;
    s.backend_override = json{{"backend", "b2"}, {"version", 1}};
    auto got = select_take_terminal(s, msg(text), StopState::not_sent);
    if (ok) {
      EXPECT_TRUE(std::holds_alternative<selection::Ready>(got)) << text;
    } else {
      EXPECT_EQ(selected(got), error_terminal("backend_override_mismatch", "error", 12)) << text;
      EXPECT_TRUE(s.terminal) << text;
    }
  }
  // Both sides without a backend agree.
  SocketTakeState s;
  s.backend_override = json::object();
  EXPECT_TRUE(std::holds_alternative<selection::Ready>(
      select_take_terminal(s, msg(R"({"type":"ready","backendOverride":{"version":1}})"), StopState::not_sent)));
}

TEST(TerminalSelection, Finals) {
  struct Case {
    const char* name;
    const char* text;
    bool cleanup, custom;
    std::optional<std::uint64_t> expected_version;
    std::optional<std::string> want_text, want_code, want_raw;
    std::uint8_t cls;
    bool pending, missing;
    std::string kind = "ok";
  };
  const Case cases[] = {
      {"blank", R"({"type":"final","text":"   "})", false, false, std::nullopt, "", "no_speech", std::nullopt, 1,
       false, false},
      {"blank, deterministic", R"({"type":"final","text":" ","deterministicEmpty":true})", true, false,
       std::nullopt, "", std::nullopt, std::nullopt, 2, false, false},
      {"blank, not deterministic", R"({"type":"final","text":"","deterministicEmpty":false})", false, false,
       std::nullopt, "", "no_speech", std::nullopt, 1, false, false},
      {"untrimmed text kept", R"({"type":"final","text":" hi "})", false, false, std::nullopt, " hi ",
       std::nullopt, " hi ", 0, false, false},
      {"applied without snapshot", R"({"type":"final","text":"Hi.","cleanupApplied":true,"cleanupAccepted":true})",
       true, false, std::nullopt, "Hi.", std::nullopt, std::nullopt, 0, false, true},
      {"cleanup asked, not applied", R"({"type":"final","text":"hi","cleanupAccepted":true})", true, false,
       std::nullopt, "hi", std::nullopt, "hi", 0, true, false},
      {"text not a string", R"({"type":"final","text":null})", false, false, std::nullopt, std::nullopt,
       "recovery_bad_response", std::nullopt, 14, false, false, "error"},
      {"custom style present", R"({"type":"final","text":"Hi.","applied":{"customStyleVersion":2}})", true, true,
       2, "Hi.", std::nullopt, "Hi.", 0, true, false},
      {"custom style missing", R"({"type":"final","text":"Hi.","cleanupApplied":true})", true, true,
       std::nullopt, std::nullopt, "custom_style_unavailable", std::nullopt, 14, false, false, "error"},
      {"custom style other version", R"({"type":"final","text":"hi","applied":{"customStyleVersion":1}})", true,
       true, 2, std::nullopt, "custom_style_unavailable", "hi", 14, false, false, "error"},
      {"custom style 3", R"({"type":"final","text":"hi","applied":{"customStyleVersion":3}})", true, true,
       std::nullopt, std::nullopt, "custom_style_unavailable", "hi", 14, false, false, "error"},
      {"custom style not applied", R"({"type":"final","text":"hi","cleanupApplied":false})", true, true, 2, "hi",
       std::nullopt, "hi", 0, true, false},
  };
  for (const auto& c : cases) {
    SocketTakeState state;
    state.cleanup_requested = c.cleanup;
    state.custom_style_requested = c.custom;
    state.expected_style_version = c.expected_version;
    auto t = selected(select_take_terminal(state, msg(c.text), StopState::sent));
    EXPECT_EQ(t.text, c.want_text) << c.name;
    EXPECT_EQ(t.code, c.want_code) << c.name;
    EXPECT_EQ(t.raw_transcript, c.want_raw) << c.name;
    EXPECT_EQ(t.terminal_class, c.cls) << c.name;
    EXPECT_EQ(t.cleanup_pending, c.pending) << c.name;
    EXPECT_EQ(t.original_missing, c.missing) << c.name;
    EXPECT_EQ(t.kind, c.kind) << c.name;
    EXPECT_EQ(state.terminal, t) << c.name;
  }
}

TEST(TerminalSelection, Errors) {
  struct Case {
    std::string type, code;
    SocketTerminal want;
    bool ends;
  };
  const Case cases[] = {
      {"forbidden", "nope", error_terminal("nope", "forbidden", 3, true), true},
      {" unauthorized ", "jwks_unreachable", error_terminal("jwks_unreachable", "transient", 3, true), true},
      {"unauthorized", "jwks_fetch_failed", error_terminal("jwks_fetch_failed", "transient", 3, true), true},
      {"unauthorized", "expired", error_terminal("expired", "unauthorized", 3, true), true},
      {"unauthorized", "Expired", error_terminal("realtime_error", "unauthorized", 3, true), true},
      {"rate_limited", "x", error_terminal("x", "rate_limited", 7), false},
      {"too_many_requests", "bad-code", error_terminal("realtime_error", "rate_limited", 7), false},
      {"request_too_large", "big", error_terminal("big", "too_large", 4), false},
      {"upstream_error", "groq_not_configured", error_terminal("groq_not_configured", "transient", 8), true},
      {"upstream_error", " groq_not_configured", error_terminal("groq_not_configured", "transient", 13), false},
      {"upstream_error", "other", error_terminal("other", "transient", 13), false},
      {"organization_policy", "policy_denied", error_terminal("policy_denied", "forbidden", 3, true), true},
      {"organization_policy", "server_workflow_capability_missing",
       error_terminal("server_workflow_capability_missing", "forbidden", 3, true), true},
      {"organization_policy", "policy_authentication_required",
       error_terminal("policy_authentication_required", "unauthorized", 3, true), true},
      {"organization_policy", "", error_terminal("realtime_error", "transient", 3, true), true},
      {"server_busy", std::string(65, 'a'), error_terminal("realtime_error", "transient", 13), false},
  };
  for (const auto& c : cases) {
    SocketTakeState state;
    json object = {{"type", "error"}, {"error", {{"type", c.type}, {"code", c.code}, {"message", "m"}}}};
    auto got = select_take_terminal(state, read_control_message(object), StopState::not_sent);
    if (c.ends) {
      EXPECT_EQ(selected(got), c.want) << c.type << "/" << c.code;
      EXPECT_EQ(state.terminal, c.want);
    } else {
      EXPECT_EQ(std::get<selection::Failure>(got).terminal, c.want) << c.type << "/" << c.code;
      EXPECT_FALSE(state.terminal);
    }
  }
  SocketTakeState state;
  EXPECT_EQ(refusal(select_take_terminal(state, msg(R"({"type":"error","error":{"type":"forbidden","code":"x"}})"),
                                         StopState::sent)),
            "not_take_terminal");
  EXPECT_EQ(refusal(select_take_terminal(state, msg(R"({"type":"receipt","receipt":"rcp1.x"})"), StopState::sent)),
            "not_take_terminal");
}

TEST(TerminalSelection, CleanupReport) {
  auto r = read_cleanup_report(json::parse(
      R"({"cleanupStatus":200,"cleanupMs":-1,"cleanupRequestCount":1000000001,"cleanupErrorType":"x y",)"
      R"("cleanupSource":"cloud","cleanupOutcome":5,"cleanupProvider":"openai","provider":"deepgram",)"
      R"("cleanupFallbackReason":"timeout","cleanupProviderFallback":true})"));
  CleanupReport want;
  want.status = 200;
  want.source = "cloud";
  want.provider = "openai";
  want.recognition_provider = "deepgram";
  want.fallback_reason = "timeout";
  want.provider_fallback = true;
  EXPECT_EQ(r, want);
  EXPECT_EQ(read_cleanup_report(json::parse(R"({"cleanupMs":1e9})")).elapsed_ms, 1000000000u);
}

TEST(TerminalSelection, PhoneLinkFinal) {
  auto final_msg = msg(R"({"type":"final","text":"Hi.","cleanupApplied":true,"applied":{"customStyleVersion":1}})");
  auto t = select_final_terminal_for_link("standard", 1, "hi", final_msg);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "Hi.");
  EXPECT_EQ(t->raw_transcript, "hi");
  EXPECT_TRUE(t->cleanup_pending);  // applied but not accepted

  // A style mismatch is selected too, as the error terminal.
  auto mismatch = select_final_terminal_for_link("standard", 2, std::nullopt, final_msg);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->code, "custom_style_unavailable");
  auto off = select_final_terminal_for_link("off", std::nullopt, std::nullopt, final_msg);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->cleanup_pending);
  EXPECT_EQ(select_final_terminal_for_link("off", std::nullopt, std::nullopt, msg(R"({"type":"ready"})")),
            std::nullopt);
}

}  // namespace
}  // namespace zuvo::core::dictation_socket
