#include "hub/context/call_check.h"

#include <gtest/gtest.h>

#include "hub/context/catalogue.h"

namespace zuvo::hub::context {
namespace {

constexpr std::string_view kKey = "key-1";
constexpr std::string_view kFrontEnd = "http://zuvo.localhost/index.html";
constexpr std::string_view kFrontEndHttps = "https://zuvo.localhost/lane.html";
constexpr std::string_view kMediaPage = "http://zuvo-media.localhost/meetings/a.wav";
constexpr std::string_view kRemote = "https://example.com/page";

PermissionAuthority authority(bool has_app_manifest = false) {
  Catalogue catalogue = build_catalogue();
  auto grants = build_grant_table(catalogue);
  EXPECT_TRUE(grants);
  ResolvedPermissions resolved;
  resolved.allowed = *std::move(grants);
  resolved.has_app_manifest = has_app_manifest;
  return PermissionAuthority(std::move(catalogue), std::move(resolved));
}

OriginRules rules() {
  OriginRules r;
  r.custom_protocols = {"zuvo-media"};
  return r;
}

CallVerdict check(const PermissionAuthority& a, std::string_view window, std::string_view command,
                  std::string_view page = kFrontEnd, std::string_view key = kKey) {
  return check_incoming_call(a, rules(), kKey,
                             IncomingCall{.command = command, .invoke_key = key, .page_url = page,
                                          .window_label = window, .webview_label = window});
}

TEST(IncomingCallCheck, TableOfWindowsCommandsAndOrigins) {
  struct Case {
    std::string_view window;
    std::string_view command;
    std::string_view page;
    bool runs;
  };
  const Case cases[] = {
      // Granted to all three kinds of window.
      {"main", "plugin:app|version", kFrontEnd, true},
      {"report-problem", "plugin:app|version", kFrontEnd, true},
      {"lane-dictation-pill", "plugin:app|version", kFrontEnd, true},
      {"lane-", "plugin:path|join", kFrontEnd, true},
      {"lane-meetings-pill", "plugin:menu|remove_at", kFrontEndHttps, true},
      {"report-problem", "plugin:webview|internal_toggle_devtools", kFrontEnd, true},
      {"main", "plugin:resources|close", kFrontEnd, true},
      {"lane-x", "plugin:resources|close", kFrontEnd, true},
      {"main", "plugin:window|internal_toggle_maximize", kFrontEnd, true},
      {"report-problem", "plugin:window|internal_toggle_maximize", kFrontEnd, true},
      // A page of another registered protocol is local for the grant table.
      {"main", "plugin:event|emit_to", kMediaPage, true},
      // main only.
      {"main", "plugin:window|close", kFrontEnd, true},
      {"main", "plugin:window|minimize", kFrontEnd, true},
      {"main", "plugin:window|toggle_maximize", kFrontEnd, true},
      {"report-problem", "plugin:window|close", kFrontEnd, false},
      {"lane-dictation-pill", "plugin:window|close", kFrontEnd, false},
      {"lane-dictation-pill", "plugin:window|toggle_maximize", kFrontEnd, false},
      {"lane-x", "plugin:window|resources", kFrontEnd, false},
      // main and lanes.
      {"main", "plugin:window|start_dragging", kFrontEnd, true},
      {"lane-meetings-pill", "plugin:window|start_dragging", kFrontEnd, true},
      {"report-problem", "plugin:window|start_dragging", kFrontEnd, false},
      // No key: refused from every window.
      {"main", "plugin:log|log", kFrontEnd, false},
      {"main", "plugin:app|exit", kFrontEnd, false},
      {"main", "plugin:window|maximize", kFrontEnd, false},
      {"main", "plugin:window|set_size", kFrontEnd, false},
      {"main", "plugin:window|start_resize_dragging", kFrontEnd, false},
      {"main", "plugin:webview|set_webview_size", kFrontEnd, false},
      {"main", "plugin:webview|create_webview_window", kFrontEnd, false},
      {"main", "plugin:Window|close", kFrontEnd, false},
      {"main", "plugin:window|Close", kFrontEnd, false},
      {"main", "plugin:window", kFrontEnd, false},
      {"main", "plugin:app|bundle-type", kFrontEnd, false},
      {"main", "plugin:webview|webview-size", kFrontEnd, false},
      // Labels compare whole and case-sensitively.
      {"Main", "plugin:app|version", kFrontEnd, false},
      {"main2", "plugin:app|version", kFrontEnd, false},
      {"report-problem-x", "plugin:app|version", kFrontEnd, false},
      {"Lane-x", "plugin:app|version", kFrontEnd, false},
      {"xlane-y", "plugin:app|version", kFrontEnd, false},
      {"lane", "plugin:app|version", kFrontEnd, false},
      {"settings", "plugin:app|version", kFrontEnd, false},
      // Every entry is local: a remote page gets nothing built-in.
      {"main", "plugin:app|version", kRemote, false},
      {"main", "plugin:webview|get_all_webviews", kRemote, false},
      {"main", "plugin:window|close", "http://evil.localhost/", false},
      {"main", "plugin:app|version", "not a url", false},
      // The hub's own commands: from the compiled-in front end in any window, else refused.
      {"main", "shell_quit", kFrontEnd, true},
      {"settings", "meetings_list", kFrontEnd, true},
      {"lane-x", "remote_pair", kFrontEndHttps, true},
      {"main", "shell_quit", kRemote, false},
      {"main", "shell_quit", kMediaPage, false},
      {"main", "shell_quit", "http://zuvo.localhost.example.com/", false},
      // The channel fetch passes without a key, from every window.
      {"main", kChannelFetchCommand, kFrontEnd, true},
      {"settings", kChannelFetchCommand, kFrontEnd, true},
  };
  const auto a = authority();
  for (const auto& c : cases) {
    const auto v = check(a, c.window, c.command, c.page);
    const std::string what = std::string(c.window) + " " + std::string(c.command) + " " + std::string(c.page);
    if (c.runs) {
      EXPECT_EQ(v.kind, CallVerdict::Kind::run) << what << ": " << v.error;
    } else {
      EXPECT_EQ(v.kind, CallVerdict::Kind::refuse) << what;
      EXPECT_EQ(v.error, "Command " + std::string(c.command) + " not allowed by ACL") << what;
    }
  }
}

TEST(IncomingCallCheck, WrongInvocationKeyDropsTheCallWithoutAnAnswer) {
  const auto a = authority();
  for (std::string_view key : {"", "key-2", "KEY-1"}) {
    const auto v = check(a, "main", "plugin:app|version", kFrontEnd, key);
    EXPECT_EQ(v.kind, CallVerdict::Kind::drop) << key;
    EXPECT_TRUE(v.error.empty());
  }
  EXPECT_EQ(check(a, "main", "shell_quit", kRemote, "bad").kind, CallVerdict::Kind::drop);
}

TEST(IncomingCallCheck, HandsTheCommandOnlyTheEntriesThatAdmittedIt) {
  const auto a = authority();
  const auto v = check(a, "main", "plugin:window|title");
  ASSERT_EQ(v.kind, CallVerdict::Kind::run);
  ASSERT_EQ(v.entries.size(), 1u);
  EXPECT_EQ(v.entries[0].window_patterns.at(0).text(), "main");

  const auto lane = check(a, "lane-a", "plugin:window|title");
  ASSERT_EQ(lane.entries.size(), 1u);
  EXPECT_EQ(lane.entries[0].window_patterns.at(0).text(), "lane-*");
  EXPECT_TRUE(check(a, "main", "shell_quit").entries.empty());
}

TEST(IncomingCallCheck, WithAnAppManifestOwnCommandsNeedAGrant) {
  const auto a = authority(/*has_app_manifest=*/true);
  const auto v = check(a, "main", "shell_quit");
  EXPECT_EQ(v.kind, CallVerdict::Kind::refuse);
  EXPECT_EQ(v.error, "Command shell_quit not allowed by ACL");
  EXPECT_EQ(check(a, "main", "plugin:app|version").kind, CallVerdict::Kind::run);
}

TEST(IncomingCallCheck, ADeniedEntryRefusesBeforeTheGrants) {
  Catalogue catalogue = build_catalogue();
  ResolvedPermissions resolved;
  resolved.allowed = *build_grant_table(catalogue);
  resolved.denied["plugin:app|version"].push_back(
      GrantEntry{.context = {}, .window_patterns = {*LabelPattern::parse("nobody")},
                 .webview_patterns = {}, .scope = std::nullopt});
  const PermissionAuthority a(std::move(catalogue), std::move(resolved));
  // The denied entry's labels are not consulted; its context is.
  EXPECT_EQ(check(a, "main", "plugin:app|version").kind, CallVerdict::Kind::refuse);
  EXPECT_EQ(check(a, "main", "plugin:app|name").kind, CallVerdict::Kind::run);
}

TEST(OriginOfACall, FrontEndLocalOrRemote) {
  struct Case {
    std::string_view url;
    OriginKind kind;
  };
  const Case cases[] = {
      {"http://zuvo.localhost/index.html", OriginKind::front_end},
      {"https://zuvo.localhost/", OriginKind::front_end},
      {"http://ZUVO.localhost:8080/x", OriginKind::front_end},
      {"zuvo://localhost/index.html", OriginKind::remote},
      {"http://zuvo-media.localhost/a.wav", OriginKind::local},
      {"https://zuvo-media.localhost/a.wav", OriginKind::local},
      {"ftp://zuvo-media.localhost/a.wav", OriginKind::remote},
      {"http://other.localhost/", OriginKind::remote},
      {"http://localhost:1420/", OriginKind::remote},
      {"https://example.com/", OriginKind::remote},
      {"", OriginKind::remote},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_origin(c.url, rules()).kind, c.kind) << c.url;

  OriginRules with_front_end = rules();
  with_front_end.front_end_url = "http://localhost:1420/";
  EXPECT_EQ(classify_origin("http://localhost:1420/app/x", with_front_end).kind, OriginKind::front_end);
  EXPECT_EQ(classify_origin("http://localhost:1421/", with_front_end).kind, OriginKind::remote);
  EXPECT_EQ(classify_origin("https://localhost:1420/", with_front_end).kind, OriginKind::remote);
}

TEST(CallTexts, SplitNamesAndRefusalTexts) {
  EXPECT_EQ(split_builtin_name("shell_quit"), std::nullopt);
  const auto plain = split_builtin_name("plugin:window|close");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->family, "window");
  EXPECT_EQ(plain->command, "close");
  const auto two_bars = split_builtin_name("plugin:a|b|c");
  EXPECT_EQ(two_bars->command, "b");
  const auto no_bar = split_builtin_name("plugin:window");
  EXPECT_EQ(no_bar->family, "window");
  EXPECT_EQ(no_bar->command, "");

  EXPECT_EQ(not_allowed_text("plugin:log|log"), "Command plugin:log|log not allowed by ACL");
  EXPECT_EQ(plugin_not_found_text("nope"), "plugin nope not found");
  EXPECT_EQ(command_not_found_text("close"), "Command close not found");
}

TEST(ShellCallHook, AnswersTheRefusalTextOrNothing) {
  const auto a = authority();
  const OriginRules rules;
  const std::string front_end = "http://zuvo.localhost/index.html";
  struct Case {
    const char* window;
    std::string page;
    const char* command;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"main", front_end, "plugin:window|close", std::nullopt},
      {"report-problem", front_end, "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"anything", front_end, "dictation_start", std::nullopt},
      {"main", front_end, "plugin:log|log", "Command plugin:log|log not allowed by ACL"},
      {"main", "https://example.test/", "dictation_start", "Command dictation_start not allowed by ACL"},
      {"main", "http://zuvo-media.localhost/x", "dictation_start", "Command dictation_start not allowed by ACL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_refusal(a, rules, c.window, c.page, c.command), c.refusal) << c.window << " " << c.command;
  }
}

}  // namespace
}  // namespace zuvo::hub::context
