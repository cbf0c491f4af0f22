#include <gtest/gtest.h>

#include "hub/platform/sync_setup/confirm_view.h"
#include "hub/platform/sync_setup/setup_panels.h"

namespace zuvo::hub::platform {
namespace {

using base::codec::write_json;

TEST(SetupPanels, AbsentPartsAreNullAndEmptyListsAreArrays) {
  struct Case {
    std::string name;
    std::string written;
    std::string text;
  };
  const Case cases[] = {
      {"words", write_json(SetupWordsCard{"Set up", "Sync", "Keep devices in step", "Show", "Hide", "Show setup",
                                          "Hide setup", "Loading…"}),
       R"({"title":"Set up","rowTitle":"Sync","rowSubtitle":"Keep devices in step","show":"Show","hide":"Hide",)"
       R"("showLabel":"Show setup","hideLabel":"Hide setup","loading":"Loading…"})"},
      {"empty panel", write_json(SetupPanel{}), R"({"rows":[],"line":null})"},
      {"panel", write_json(SetupPanel{{{"att-1", "Resume", "Remove"}}, "One setup is unfinished."}),
       R"({"rows":[{"attempt":"att-1","resume":"Resume","retire":"Remove"}],"line":"One setup is unfinished."})"},
      {"start only", write_json(RecoveryStart{"Use recovery key", std::nullopt, std::nullopt, std::nullopt}),
       R"({"start":"Use recovery key","resume":null,"phrase":null,"line":null})"},
      // `resume` is an object here but a string in a panel row.
      {"resume and phrase",
       write_json(RecoveryStart{std::nullopt, RecoveryResume{"ch-9", "Continue recovery"},
                                RecoveryPhraseField{"Recovery key", "Continue"}, "Checking…"}),
       R"({"start":null,"resume":{"challenge":"ch-9","title":"Continue recovery"},)"
       R"("phrase":{"field":"Recovery key","button":"Continue"},"line":"Checking…"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text) << c.name;
}

TEST(SignInConfirmView, OptionalSectionsAreNullCountersArePlainNumbers) {
  SignInConfirmView password_only;
  password_only.title = "Confirm it's you";
  password_only.reason = "To turn on sync";
  password_only.checking = "Checking…";
  password_only.password = PasswordStep{"Password", "Forgot password?", std::nullopt};
  password_only.cancel = "Cancel";
  EXPECT_EQ(write_json(password_only),
            R"({"title":"Confirm it's you","reason":"To turn on sync","loading":false,"checking":"Checking…",)"
            R"("method":"password","password":{"field":"Password","forgot":"Forgot password?","lockedLine":null},)"
            R"("code":null,"signIn":null,"refusal":null,"problem":null,"others":[],"primary":null,)"
            R"("needsTyped":false,"cancel":"Cancel","busy":false,"passwordClears":0,"codeClears":0})");

  SignInConfirmView by_code;
  by_code.title = "t";
  by_code.reason = "r";
  by_code.loading = true;
  by_code.checking = "c";
  by_code.method = SignInMethod::email_code;
  by_code.code = CodeStep{"Sent to a@b.c", std::nullopt, "Code", SignInButton{"Send", true, false}};
  by_code.sign_in = "Sign in again";
  by_code.refusal = "Wrong code";
  by_code.problem = "Offline";
  by_code.others = {{SignInMethod::password, "Use password"}, {SignInMethod::sign_in, "Browser"}};
  by_code.primary = SignInButton{"Confirm", false, true};
  by_code.needs_typed = true;
  by_code.cancel = "Cancel";
  by_code.busy = true;
  by_code.password_clears = 4294967295u;
  by_code.code_clears = 3;
  EXPECT_EQ(write_json(by_code),
            R"({"title":"t","reason":"r","loading":true,"checking":"c","method":"email_code","password":null,)"
            R"("code":{"sentLine":"Sent to a@b.c","note":null,"field":"Code",)"
            R"("send":{"title":"Send","enabled":true,"primary":false}},)"
            R"("signIn":"Sign in again","refusal":"Wrong code","problem":"Offline",)"
            R"("others":[{"method":"password","title":"Use password"},{"method":"sign_in","title":"Browser"}],)"
            R"("primary":{"title":"Confirm","enabled":false,"primary":true},"needsTyped":true,"cancel":"Cancel",)"
            R"("busy":true,"passwordClears":4294967295,"codeClears":3})");
}

TEST(HostedSessionEntry, NegativeStatusAndNulls) {
  EXPECT_EQ(write_json(HostedSessionEntry{-2, std::nullopt, std::nullopt}),
            R"({"status":-2,"data":null,"generic":null})");
  EXPECT_EQ(write_json(HostedSessionEntry{200, "d", "g"}), R"({"status":200,"data":"d","generic":"g"})");
}

}  // namespace
}  // namespace zuvo::hub::platform
