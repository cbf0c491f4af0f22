#include "hub/dictation/insertion/context.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "hub/dictation/insertion/caret.h"
#include "hub/dictation/insertion/insertion_test_support.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;

// A small stand-in for the text rewrite core: one space unless the context is
// empty or ends in white space; a capital after a sentence end or at the start.
std::optional<std::string> rewrite(std::string_view request_text) {
  const auto request = nlohmann::json::parse(request_text);
  std::string text = request["text"];
  std::optional<std::string> context;
  if (request["precedingContext"].is_string()) context = request["precedingContext"];
  else if (request["lastInsertion"].is_string()) context = request["lastInsertion"];
  if (!context) return nlohmann::json{{"text", text}}.dump();
  const bool sentence_start = context->empty() || context->back() == '.' || context->back() == '?' ||
                              (context->size() >= 2 && context->ends_with(". "));
  if (request["capitalizeAtSentenceStart"] == true && sentence_start && !text.empty()) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  if (!context->empty() && context->back() != ' ') text = " " + text;
  return nlohmann::json{{"text", text}}.dump();
}

class Spacing : public ::testing::Test {
 protected:
  Spacing() {
    app = desk.open_app_with_field(42, "C:\\Apps\\chat.exe", "Chat",
                                   {.control_type = os::control_type::kEdit, .text_field = true, .text = "Hello."});
    services.text_rewrite = rewrite;
    services.setting_bool = [this](std::string_view key) -> std::optional<bool> {
      return key == "smartCapitalize" ? capitalise : std::nullopt;
    };
  }
  testing::StageLines log;
  os::ScriptedDesktop desk;
  os::ScriptedDesktop::App app;
  InsertionServices services{desk.platform()};
  std::optional<bool> capitalise;
};

TEST_F(Spacing, SpacingAndSentenceStartsFromTheRightContext) {
  struct Case {
    const char* what;
    std::optional<InsertionContext> context;  // take 1, this window, unless said
    std::optional<std::string> last;          // a fresh last insertion into this window
    bool pointer_moved = false;
    bool last_is_stale = false;
    std::optional<bool> capitalise_setting;
    SpacingResult expected;
    const char* source;
  };
  auto field = [](std::optional<std::string> text) { return InsertionContext{text, 1, 0, 0, false}; };
  const Case cases[] = {
      {"text before the caret", field("Hello"), "ignored.", false, false, {}, {" world", kContextKnown}, "the field"},
      {"after a sentence", field("Done."), {}, false, false, {}, {" World", kContextKnown}, "the field"},
      {"empty field, nothing typed before", field(""), {}, false, false, {}, {"World", kContextKnown}, "the field"},
      {"empty field, capitals off", field(""), {}, false, false, false, {"world", kContextKnown}, "the field"},
      {"empty field but a fresh insertion", field(""), "Sent.", false, false, {}, {" World", kContextKnown},
       "Zuvo's last insertion"},
      {"clicked since the capture", field("Hello"), "ok", true, false, {}, {" world", kContextUnknown},
       "Zuvo's last insertion"},
      {"unreadable, stale insertion", field(std::nullopt), "ok", false, true, {}, {"world", kContextUnknown},
       "nothing (unknown)"},
      {"no capture at all", std::nullopt, {}, false, false, {}, {"world", kContextUnknown}, "nothing (unknown)"},
      {"another take's capture", InsertionContext{"Hello", 99, 0, 0, false}, {}, false, false, {},
       {"world", kContextUnknown}, "nothing (unknown)"},
  };
  std::uint64_t take = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++take;
    capitalise = c.capitalise_setting;
    if (c.context) {
      InsertionContext context = *c.context;
      context.take = context.take == 99 ? 9999 : take;
      context.window = app.window;
      context.pointer_count = services.counters.pointer_activity.load();
      std::lock_guard lock(services.context.mutex);
      services.context.value = context;
    }
    {
      std::lock_guard lock(services.last.mutex);
      services.last.value.reset();
      if (c.last) {
        const auto age = c.last_is_stale ? 121s : 5s;
        services.last.value = LastInsertion{*c.last, std::chrono::steady_clock::now() - age, app.window,
                                            services.counters.user_input.load()};
      }
    }
    if (c.pointer_moved) services.counters.pointer_activity.fetch_add(1);
    EXPECT_EQ(apply_insertion_spacing(services, take, "world", app.window, false, false), c.expected);
    EXPECT_TRUE(log.any_containing(fmt::format("take=g{} spacing from {}:", take, c.source)));
    std::lock_guard lock(services.pending.mutex);
    ASSERT_TRUE(services.pending.value);
    EXPECT_EQ(services.pending.value->text, c.expected.text);
    EXPECT_EQ(services.pending.value->take, take);
  }
}

TEST_F(Spacing, TerminalsAndPasswordFieldsKeepTheText) {
  EXPECT_EQ(apply_insertion_spacing(services, 1, "ls -la", app.window, true, false),
            (SpacingResult{"ls -la", kContextUnknown}));
  {
    std::lock_guard lock(services.pending.mutex);
    EXPECT_FALSE(services.pending.value);  // skipped: nothing recorded
  }
  {
    std::lock_guard lock(services.context.mutex);
    services.context.value = InsertionContext{std::nullopt, 2, app.window, services.counters.pointer_activity, true};
  }
  services.counters.pointer_activity.fetch_add(1);  // whatever the pointer did
  EXPECT_EQ(apply_insertion_spacing(services, 2, "hunter2", app.window, false, false),
            (SpacingResult{"hunter2", kContextPassword}));
}

TEST_F(Spacing, CaptureAtTakeStartFeedsTheSpacing) {
  start_context_capture(services, 5);
  EXPECT_FALSE(wait_password_verdict(services, 5));
  EXPECT_NE(log.wait_for("take=g5 text before the caret: 6 characters in"), "");
  EXPECT_EQ(apply_insertion_spacing(services, 5, "next one", app.window, false, false),
            (SpacingResult{" Next one", kContextKnown}));
}

TEST_F(Spacing, PasswordFieldCaptureGivesThePasswordVerdict) {
  const auto login = desk.open_app_with_field(
      43, "C:\\Apps\\login.exe", "Login",
      {.control_type = os::control_type::kEdit, .text_field = true, .password = true, .text = "pw"});
  start_context_capture(services, 6);
  EXPECT_TRUE(wait_password_verdict(services, 6));
  EXPECT_NE(log.wait_for("take=g6 text before the caret: not readable (a password field)"), "");
  EXPECT_EQ(apply_insertion_spacing(services, 6, "x", login.window, false, false).state, kContextPassword);
}

TEST_F(Spacing, TextBeforeTheCaret) {
  auto& uia = desk.scripted_ui_automation();
  uia.set_field_text(app.field, "abc", os::TextRange{0, 0});
  EXPECT_EQ(read_text_before_caret(services, app.window), "");  // at the start: empty, not an error
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += static_cast<char>('a' + i % 26);
  uia.set_field_text(app.field, long_text + "😀tail", os::TextRange{102, 102});  // caret before "tail"
  const CaretRead read = read_text_before_caret(services, app.window);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, long_text.substr(37) + "😀");
  EXPECT_EQ(preceding_text_tail("", false).error(), "nothing before the caret, yet not at the start of the field");
  EXPECT_EQ(tail_characters("añb😀", 2), "b😀");
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
