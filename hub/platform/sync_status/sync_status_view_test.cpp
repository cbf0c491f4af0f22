#include "hub/platform/sync_status/sync_status_view.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::platform {
namespace {

constexpr std::string_view kEmptySection =
    R"({"shown":false,"on":false,"title":"","line":"","bar":"","inspector":"","next":[],"recoveryOption":null,)"
    R"("banner":null,"thisPcOnly":{"on":false,"title":"","line":"","confirmTitle":"","confirmLine":"",)"
    R"("confirmButton":""},"notice":null,"library":null})";
constexpr std::string_view kEmptyWords =
    R"({"title":"","rowTitle":"","rowSubtitle":"","show":"","hide":"","showLabel":"","hideLabel":"","loading":""})";

SyncButton button(std::string title, SyncAction action) {
  return SyncButton{std::move(title), action, true, true, std::nullopt, std::nullopt};
}

TEST(SyncView, PlaceholderHasEveryMemberWithNullsAndEmptyRequests) {
  EXPECT_EQ(sync_view_json(starting_sync_view()),
            std::string(R"({"state":"starting","code":null,"retryIn":null,"joining":null,"approval":null,)") +
                R"("requests":[],"noLongerTrusted":false,"section":)" + std::string(kEmptySection) +
                R"(,"window":null,"pass":null,"catchingUp":false,"devices":null,"setupWords":)" +
                std::string(kEmptyWords) + R"(,"setup":null,"protection":null,"confirm":null})");
}

TEST(SyncView, NestedRecordsAreWrittenInPlace) {
  struct Case {
    std::string name;
    SyncView view;
    std::string member;
    std::string text;
  };
  SyncView base = starting_sync_view();
  auto with = [&](auto change) {
    SyncView v = base;
    change(v);
    return v;
  };
  const Case cases[] = {
      {"codes differed as a two-string array",
       with([](SyncView& v) {
         v.joining = JoiningState{"waiting", "Waiting for approval", "ab-cd", true, std::pair{"ab", "cd"}, true};
       }),
       "joining",
       R"({"code":"ab-cd","codesDiffered":["ab","cd"],"confirmed":true,"line":"Waiting for approval",)"
       R"("published":true,"status":"waiting"})"},
      {"codes differed null", with([](SyncView& v) { v.joining = JoiningState{"s", "l", std::nullopt, false, std::nullopt, false}; }),
       "joining",
       R"({"code":null,"codesDiffered":null,"confirmed":false,"line":"l","published":false,"status":"s"})"},
      {"closes after zero seconds is a number",
       with([](SyncView& v) {
         v.window = DeviceJoinWindow{JoinSide::reset, std::nullopt, "Reset", "Done", std::nullopt, std::nullopt, false,
                                     std::nullopt,    std::nullopt, 0,       std::nullopt, "Compare this code"};
       }),
       "window",
       R"({"attempt":null,"busy":false,"closeHelp":null,"closesAfterSeconds":0,"code":null,)"
       R"("codeHelp":"Compare this code","line":"Done","note":null,"primary":null,"secondary":null,)"
       R"("side":"reset","title":"Reset"})"},
      {"device list",
       with([](SyncView& v) {
         v.devices = SyncDevices{{DeviceRow{"g-1", "Desk PC", false, true, "Windows", false, "Remove?", "m", "Remove"}},
                                 true,
                                 std::nullopt,
                                 "g-1",
                                 std::nullopt,
                                 {}};
       }),
       "devices",
       R"({"failed":null,"loading":true,"problem":null,"removing":"g-1","rows":[{"confirmButton":"Remove",)"
       R"("confirmMessage":"m","confirmTitle":"Remove?","detail":"Windows","id":"g-1","readOnly":false,)"
       R"("removable":false,"thisDevice":true,"title":"Desk PC"}],"words":{"hide":"","hideLabel":"",)"
       R"("loading":"","readOnly":"","remove":"","show":"","showLabel":"","thisPc":"","title":"","tryAgain":""}})"},
      {"protection sections in order",
       with([](SyncView& v) {
         v.protection = desktop::SyncProtectionView{{{"on", true}}, nullptr, nullptr, {{"saved", 0}}};
       }),
       "protection", R"({"e2ee":{"on":true},"password":null,"recovery":{"saved":0},"turnOn":null})"},
  };
  for (const auto& c : cases) {
    // Read back to compare one member; the whole text must still parse.
    const auto whole = nlohmann::json::parse(sync_view_json(c.view));
    EXPECT_EQ(whole.at(c.member).dump(), c.text) << c.name;
  }
}

TEST(SyncView, ShownSectionWithNoticeAndSteps) {
  SyncSection s;
  s.shown = true;
  s.on = true;
  s.title = "On";
  s.line = "Everything is up to date";
  s.bar = "Sync on";
  s.inspector = "On";
  s.next = {SyncStep{SyncLine{"Waiting", true, std::nullopt}}};
  s.notice = SyncNotice{"Confirm it's you to sync this PC.", button("Confirm it's you", SyncAction::confirm_identity),
                        "Open Account"};
  EXPECT_EQ(base::codec::write_json(s),
            R"({"shown":true,"on":true,"title":"On","line":"Everything is up to date","bar":"Sync on",)"
            R"("inspector":"On","next":[{"kind":"line","text":"Waiting","busy":true,"help":null}],)"
            R"("recoveryOption":null,"banner":null,"thisPcOnly":{"on":false,"title":"","line":"","confirmTitle":"",)"
            R"("confirmLine":"","confirmButton":""},"notice":{"text":"Confirm it's you to sync this PC.",)"
            R"("button":{"title":"Confirm it's you","action":"confirm_identity","primary":true,"enabled":true,)"
            R"("help":null,"copy":null},"openAccount":"Open Account"},"library":null})");
}

TEST(SyncView, MemberOrderOfTheSmallRecords) {
  EXPECT_EQ(base::codec::write_json(SyncPass{std::nullopt, true, "Sync now"}),
            R"({"line":null,"busy":true,"syncNow":"Sync now"})");
  EXPECT_EQ(base::codec::write_json(SyncSetup{}), R"({"busy":false,"panel":null,"recovery":null})");
  EXPECT_EQ(base::codec::write_json(ApprovalState{"a", "t", "s", std::nullopt, true, false, "l", false}),
            R"({"attempt":"a","title":"t","show":"s","code":null,"preparing":true,"approving":false,"line":"l",)"
            R"("ended":false})");
  EXPECT_EQ(base::codec::write_json(JoinWaitBanner{"Waiting", "help", true, std::nullopt,
                                                   button("Use recovery key instead", SyncAction::use_recovery_key)}),
            R"({"line":"Waiting","help":"help","busy":true,"compare":null,"recovery":{"title":)"
            R"("Use recovery key instead","action":"use_recovery_key","primary":true,"enabled":true,"help":null,)"
            R"("copy":null}})");
}

}  // namespace
}  // namespace zuvo::hub::platform
