#include "hub/platform/sync_view/sync_controls.h"

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

using base::codec::write_json;

TEST(SyncAction, EveryValueIsWrittenAsTheScreensExpect) {
  const std::pair<SyncAction, std::string_view> cases[] = {
      {SyncAction::codes_match, "codes_match"},       {SyncAction::codes_differ, "codes_differ"},
      {SyncAction::ask_again, "ask_again"},           {SyncAction::copy_request, "copy_request"},
      {SyncAction::review, "review"},                 {SyncAction::approve, "approve"},
      {SyncAction::deny, "deny"},                     {SyncAction::close, "close"},
      {SyncAction::approve_reset, "approve_reset"},   {SyncAction::deny_reset, "deny_reset"},
      {SyncAction::review_reset, "review_reset"},     {SyncAction::confirm_identity, "confirm_identity"},
      {SyncAction::open_account, "open_account"},     {SyncAction::use_recovery_key, "use_recovery_key"},
      {SyncAction::compare_code, "compare_code"},
  };
  for (const auto& [action, text] : cases) {
    EXPECT_EQ(write_json(action), "\"" + std::string(text) + "\"");
  }
}

TEST(SyncButton, OptionalTextsAreNullNeverLeftOut) {
  EXPECT_EQ(write_json(SyncButton{"Approve", SyncAction::approve, true, true, std::nullopt, std::nullopt}),
            R"({"title":"Approve","action":"approve","primary":true,"enabled":true,"help":null,"copy":null})");
  EXPECT_EQ(write_json(SyncButton{"Copy request", SyncAction::copy_request, false, false, "Paste it on the other PC",
                                  "zuvo-join:abc"}),
            R"({"title":"Copy request","action":"copy_request","primary":false,"enabled":false,)"
            R"("help":"Paste it on the other PC","copy":"zuvo-join:abc"})");
}

TEST(SyncStep, KindFirstThenTheKindsMembers) {
  const SyncButton review{"Review", SyncAction::review, true, true, std::nullopt, std::nullopt};
  const std::string review_text =
      R"({"title":"Review","action":"review","primary":true,"enabled":true,"help":null,"copy":null})";
  const std::string code = "0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd";
  struct Case {
    SyncStep step;
    std::string text;
  };
  const Case cases[] = {
      {SyncStep{SyncLine{"Waiting for the other device", true, std::nullopt}},
       R"({"kind":"line","text":"Waiting for the other device","busy":true,"help":null})"},
      {SyncStep{SyncLine{"Synced", false, "Last pass a minute ago"}},
       R"({"kind":"line","text":"Synced","busy":false,"help":"Last pass a minute ago"})"},
      {SyncStep{SyncCode{code}}, R"({"kind":"code","code":")" + code + R"("})"},
      {SyncStep{SyncButtons{}}, R"({"kind":"buttons","buttons":[]})"},
      {SyncStep{SyncButtons{{review, review}}}, R"({"kind":"buttons","buttons":[)" + review_text + "," + review_text + "]}"},
      {SyncStep{SyncRequest{"A new PC asks to join", "att-1", review}},
       R"({"kind":"request","text":"A new PC asks to join","attempt":"att-1","button":)" + review_text + "}"},
      {SyncStep{SyncReset{"Reset requested", review}},
       R"({"kind":"reset","text":"Reset requested","button":)" + review_text + "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_json(c.step), c.text) << sync_step_kind(c.step);
}

struct DeviceJoinSide {
  JoinSide side = JoinSide::approving;
  static constexpr std::string_view record_name = "DeviceJoinSide";
  static constexpr auto fields = std::tuple{base::codec::field<&DeviceJoinSide::side>("side")};
};

TEST(JoinSide, WrittenByName) {
  EXPECT_EQ(write_json(DeviceJoinSide{JoinSide::approving}), R"({"side":"approving"})");
  EXPECT_EQ(write_json(DeviceJoinSide{JoinSide::joining}), R"({"side":"joining"})");
  EXPECT_EQ(write_json(DeviceJoinSide{JoinSide::reset}), R"({"side":"reset"})");
}

}  // namespace
}  // namespace zuvo::hub::platform
