#include "hub/platform/sign_in/signed_in_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "base/atomic_file.h"
#include "base/base64.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/protect/protected_store.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;
using testing::FakeCloud;
using testing::FakeRequest;
using testing::FakeResponse;

constexpr std::string_view kAccount = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::int64_t kNow = 1'800'000'000;

// A provider session token as the provider makes one: its claims name the session.
std::string session_jwt(std::string_view session_id) {
  const auto part = [](const std::string& text) {
    return base::base64_encode(text, base::Base64Alphabet::url_safe, false);
  };
  return part(R"({"alg":"RS256"})") + "." + part(json{{"sid", session_id}}.dump()) + ".sig-secret";
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The form value `name` of an application/x-www-form-urlencoded body (values here need no decoding).
std::string form_value(const std::string& body, const std::string& name) {
  const auto at = body.find(name + "=");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  return body.substr(start, body.find('&', start) - start);
}

// Records, in order, every reset that sign-in asks the other areas for.
class RecordingResets {
 public:
  RecordingResets() {
    const std::pair<AccountReset, const char*> names[] = {
        {AccountReset::settings_on_sign_out, "settings"},
        {AccountReset::session_store_update, "session store"},
        {AccountReset::forget_account_view, "account view"},
        {AccountReset::forget_account_picture, "picture"},
        {AccountReset::approved_session_changed, "approved session"}};
    for (const auto& [reset, name] : names) resets.add(reset, [this, name] { record(name); });
    resets.add_account_cleanup([this](std::string_view account, bool signing_out) {
      record("cleanup " + std::string(account) + (signing_out ? " sign-out" : " account change"));
    });
    resets.add_signed_out([this](std::string_view reason) { record("signed_out " + std::string(reason)); });
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    return std::exchange(calls_, {});
  }
  AccountResets resets;

 private:
  void record(std::string call) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// A fake identity provider and account service on loopback TLS, and a hub sign-in over a
// temporary identity folder that can be opened again as after a restart.
class SignInRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage_log_open(home.state() / "stage"));
    const std::string origin = cloud.base_url();
    const std::string key = "pk_test_" + base::base64_encode("127.0.0.1:" + std::to_string(cloud.port()) + "$",
                                                             base::Base64Alphabet::standard, false);
    const std::string config_json = json{{"ZUVO_IDENTITY_PROVIDER", "clerk"},
                                         {"ZUVO_CLERK_PUBLISHABLE_KEY", key},
                                         {"ZUVO_IDENTITY_BASE_URL", origin},
                                         {"ZUVO_ACCOUNT_CENTER_URL", "https://accounts.zuvo.example.app"}}
                                        .dump();
    auto config = desktop::identity::read_identity_config(config_json, origin);
    ASSERT_TRUE(config.has_value());
    options.config = *config;
    options.identity_folder = home.config() / "com.kemulan.zuvo" / "identity";
    options.protect = std::shared_ptr<os::ProtectedStore>(os::make_user_protected_store(home.data() / "key" / "k"));
    options.transport.extra_ca_pem = cloud.certificate_pem();
    options.now = [] { return kNow; };
    options.resets = &recorded.resets;
    options.changed = [this](const json& status) {
      std::lock_guard lock(mu);
      events.push_back(status);
    };
    route_provider();
  }

  FakeResponse reply(const json& body, std::optional<std::string> client_token = std::nullopt) {
    FakeResponse response{200, {{"Content-Type", "application/json"}}, body.dump()};
    if (client_token) response.headers.emplace_back("Authorization", *client_token);
    return response;
  }

  void route_provider() {
    cloud.route("GET", "/v1/client", [this](const FakeRequest&) {
      return reply(json{{"response", {{"id", "client_1"}}}}, "client-token-secret-1");
    });
    cloud.route("POST", "/v1/client/hosted_auth", [this](const FakeRequest& request) {
      std::lock_guard lock(mu);
      state = form_value(request.body, "state");
      return reply(json{{"response", {{"object", "hosted_auth"}, {"url", cloud.base_url() + "/hosted"}}}});
    });
    cloud.route("POST", "/v1/client", [this](const FakeRequest& request) {
      if (form_value(request.body, "rotating_token_nonce") != "nonce-secret") return FakeResponse{422, {}, "{}"};
      json user{{"id", "user_1"},
                {"primary_email_address_id", "e1"},
                {"email_addresses", {{{"id", "e1"}, {"email_address", "ada@example.com"}}}}};
      return reply(json{{"response",
                         {{"id", "client_1"}, {"sessions", {{{"id", "sess_1"}, {"status", "active"}, {"user", user}}}}}}},
                   "client-token-secret-2");
    });
    cloud.route("POST", "/v1/client/sessions/sess_1/tokens",
                [this](const FakeRequest&) { return reply(json{{"jwt", session_jwt("sess_1")}}); });
    cloud.route("POST", "/v1/client/sessions/sess_1/remove",
                [this](const FakeRequest&) { return reply(json{{"response", json::object()}}); });
    cloud.route("GET", "/functions/v1/account/session", [this](const FakeRequest& request) {
      if (request.header("Authorization") != "Bearer " + session_jwt("sess_1")) return FakeResponse{401, {}, "{}"};
      return reply(json{{"version", 1},
                        {"subject", kAccount},
                        {"credential",
                         {{"kind", "clerk_session"},
                          {"subject", "user_1"},
                          {"sessionId", "sess_1"},
                          {"issuedAt", kNow},
                          {"expiresAt", kNow + 600},
                          {"isAnonymous", false},
                          {"authenticatedHuman", true}}},
                        {"requiresTokenRefresh", false}});
    });
  }

  std::string callback(std::string_view nonce = "nonce-secret") {
    std::lock_guard lock(mu);
    return "zuvo-dev://auth-callback?state=" + state + "&rotating_token_nonce=" + std::string(nonce) +
           "&created_session_id=sess_1";
  }

  base::Status start(SignIn& sign_in) {
    return sign_in.start_sign_in([this](std::string_view url) { return opener.open_url(url); });
  }

  std::string stage_log_text() {
    stage_log_flush(std::chrono::seconds(30));
    return read_text(*stage_log_path());
  }

  std::filesystem::path refresh_item() const {
    return options.identity_folder / "clerk-ai.zuvo.hub.zuvo-id-account-refresh.windows.bin";
  }

  testing::TempHome home;
  RecordingResets recorded;
  FakeCloud cloud{testing::FakeCloudOptions{.tls = true}};
  SignInOptions options;
  os::RecordingUrlOpener opener;
  std::mutex mu;
  std::string state;
  std::string binding;
  std::vector<json> events;
};

TEST_F(SignInRoundTrip, SignedInSessionSurvivesARestartAndSignOutClearsIt) {
  {
    auto sign_in = SignIn::open(options);
    EXPECT_EQ(sign_in->current_session().kind, SessionLookupKind::nobody);
    EXPECT_EQ(sign_in->require_session().error().message, "nobody is signed in");

    ASSERT_TRUE(start(*sign_in).has_value());
    ASSERT_EQ(opener.opened(), std::vector<std::string>{cloud.base_url() + "/hosted"});
    EXPECT_EQ(sign_in->sign_in_status()["phase"], "browser");
    ASSERT_FALSE(state.empty());

    ASSERT_TRUE(sign_in->complete_sign_in(callback()).has_value());
    const auto key = sign_in->require_session();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->account, kAccount);
    const json status = sign_in->sign_in_status();
    EXPECT_EQ(status["signedIn"], true);
    EXPECT_EQ(status["phase"], nullptr);
    EXPECT_EQ(status["email"], "ada@example.com");
    EXPECT_EQ(status["label"], "ada");
    EXPECT_EQ(status["initials"], "A");
    EXPECT_EQ(status["signedInWith"], "Signed in with email");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["signedIn"], true);
    const auto token = sign_in->fresh_access_token();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->expires_at, kNow + 600);
    EXPECT_EQ(token->token, session_jwt("sess_1"));
    EXPECT_EQ(sign_in->signed_in_email(), "ada@example.com");
    // The hosted session keeps the sign-in in its own protected item.
    EXPECT_TRUE(std::filesystem::exists(refresh_item()));
    binding = sign_in->require_login_binding().value();
    EXPECT_EQ(recorded.take(), std::vector<std::string>{"session store"});
  }

  // A new hub over the same files.
  auto restarted = SignIn::open(options);
  const auto key = restarted->require_session();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->account, kAccount);
  EXPECT_EQ(restarted->sign_in_status()["email"], "ada@example.com");
  // The login binding survives the restart; the token is renewed on first use.
  EXPECT_EQ(restarted->require_login_binding().value(), binding);
  const auto renewed = restarted->fresh_access_token();
  ASSERT_TRUE(renewed.has_value());
  EXPECT_EQ(renewed->expires_at, kNow + 600);
  EXPECT_EQ(restarted->require_session()->account, kAccount);
  // A second sign-in while signed in is refused.
  EXPECT_EQ(start(*restarted).error().code, "signed_in");

  restarted->sign_out();
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"signed_out user", "cleanup " + std::string(kAccount) + " sign-out",
                                                       "settings", "approved session", "session store",
                                                       "account view", "picture"}));
  EXPECT_FALSE(std::filesystem::exists(refresh_item()));
  EXPECT_EQ(restarted->require_login_binding().error().message, "nobody is signed in");
  EXPECT_EQ(restarted->signed_in_email(), std::nullopt);
  EXPECT_EQ(restarted->fresh_access_token().error().code, "not_signed_in");
  EXPECT_EQ(restarted->current_session().kind, SessionLookupKind::nobody);
  EXPECT_EQ(restarted->sign_in_status()["signedIn"], false);
  EXPECT_EQ(read_text(options.identity_folder / kEndedSignInFile), kAccount);
  bool removed = false;
  for (const auto& r : cloud.requests()) removed = removed || r.path == "/v1/client/sessions/sess_1/remove";
  EXPECT_TRUE(removed);

  auto after_sign_out = SignIn::open(options);
  EXPECT_EQ(after_sign_out->current_session().kind, SessionLookupKind::nobody);

  // Nothing secret reached the log.
  const std::string log = stage_log_text();
  EXPECT_NE(log.find("sign-in store"), std::string::npos);
  for (std::string_view secret : {std::string_view("secret"), std::string_view(state), std::string_view("sig-secret")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
}

TEST_F(SignInRoundTrip, BrowserStepSurvivesARestartWithinItsLifetime) {
  {
    auto sign_in = SignIn::open(options);
    ASSERT_TRUE(start(*sign_in).has_value());
  }
  auto restarted = SignIn::open(options);
  EXPECT_EQ(restarted->sign_in_status()["phase"], "browser");
  ASSERT_TRUE(restarted->complete_sign_in(callback()).has_value());
  EXPECT_EQ(restarted->current_session().kind, SessionLookupKind::signed_in);

  options.now = [] { return kNow + 901; };
  restarted = SignIn::open(options);  // signed in: nothing to restore anyway
  EXPECT_EQ(restarted->sign_in_status()["phase"], nullptr);
}

TEST_F(SignInRoundTrip, ForeignCallbackFailsAndIsShownAsLastFailure) {
  auto sign_in = SignIn::open(options);
  // No attempt at all.
  EXPECT_EQ(sign_in->complete_sign_in(callback()).error().code, "no_match");
  ASSERT_TRUE(start(*sign_in).has_value());
  const std::string forged = "zuvo-dev://auth-callback?state=other&rotating_token_nonce=n&created_session_id=sess_1";
  EXPECT_EQ(sign_in->complete_sign_in(forged).error().code, "no_match");
  const json status = sign_in->sign_in_status();
  EXPECT_EQ(status["signedIn"], false);
  EXPECT_EQ(status["lastFailure"], "no_match");
  EXPECT_EQ(sign_in->current_session().kind, SessionLookupKind::nobody);
  const std::string log = stage_log_text();
  EXPECT_NE(log.find("sign-in callback error  refused=no_match"), std::string::npos) << log;
}

TEST_F(SignInRoundTrip, EndedProviderSessionSignsOutLocally) {
  auto sign_in = SignIn::open(options);
  ASSERT_TRUE(start(*sign_in).has_value());
  ASSERT_TRUE(sign_in->complete_sign_in(callback()).has_value());
  cloud.route("POST", "/v1/client/sessions/sess_1/tokens", [](const FakeRequest&) {
    return FakeResponse{401, {}, R"({"errors":[{"code":"session_not_found"}]})"};
  });
  const auto renewed = sign_in->session_refresh(true);
  ASSERT_FALSE(renewed.has_value());
  EXPECT_EQ(renewed.error().message, "the session has ended");
  EXPECT_EQ(sign_in->current_session().kind, SessionLookupKind::nobody);
  EXPECT_EQ(events.back()["signedIn"], false);
  EXPECT_EQ(read_text(options.identity_folder / kEndedSignInFile), kAccount);
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"session store", "signed_out session_expired", "settings",
                                                       "session store", "account view", "picture",
                                                       "approved session"}));
  EXPECT_FALSE(std::filesystem::exists(refresh_item()));
  EXPECT_EQ(SignIn::open(options)->current_session().kind, SessionLookupKind::nobody);

  // Another account signs in next: the ended account's data leaves this PC, and the note goes.
  auto next = SignIn::open(options);
  cloud.route("POST", "/v1/client/sessions/sess_1/tokens",
              [this](const FakeRequest&) { return reply(json{{"jwt", session_jwt("sess_1")}}); });
  base::write_file_atomically(options.identity_folder / kEndedSignInFile, " 11111111-2222-4333-8444-555555555555\n");
  ASSERT_TRUE(start(*next).has_value());
  ASSERT_TRUE(next->complete_sign_in(callback()).has_value());
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"settings",
                                                       "cleanup 11111111-2222-4333-8444-555555555555 account change",
                                                       "session store"}));
  EXPECT_FALSE(std::filesystem::exists(options.identity_folder / kEndedSignInFile));
  EXPECT_NE(stage_log_text().find("another account signed in"), std::string::npos);
}

TEST_F(SignInRoundTrip, TheSameAccountAgainCleansNothing) {
  std::filesystem::create_directories(options.identity_folder);
  base::write_file_atomically(options.identity_folder / kEndedSignInFile, std::string(kAccount));
  auto sign_in = SignIn::open(options);
  ASSERT_TRUE(start(*sign_in).has_value());
  ASSERT_TRUE(sign_in->complete_sign_in(callback()).has_value());
  EXPECT_EQ(recorded.take(), std::vector<std::string>{"session store"});
  EXPECT_FALSE(std::filesystem::exists(options.identity_folder / kEndedSignInFile));
}

TEST_F(SignInRoundTrip, UnreadableSavedSignInRenewsOnceThenAnswersStorage) {
  {
    auto sign_in = SignIn::open(options);
    ASSERT_TRUE(start(*sign_in).has_value());
    ASSERT_TRUE(sign_in->complete_sign_in(callback()).has_value());
  }
  // The sealed "session" file no longer opens.
  const auto session_file = desktop::identity::store_file_path(
      desktop::identity::SignInStore{options.identity_folder, options.config.key_digest, nullptr}, "session");
  ASSERT_TRUE(base::write_file_atomically(session_file, "damaged"));
  auto sign_in = SignIn::open(options);
  EXPECT_EQ(sign_in->current_session().kind, SessionLookupKind::unreadable);
  const json status = sign_in->sign_in_status();
  EXPECT_EQ(status["signedIn"], true);
  EXPECT_EQ(status["email"], nullptr);
  EXPECT_EQ(status["signedInWith"], "Signed in");
  const auto required = sign_in->require_session();
  ASSERT_FALSE(required.has_value());
  EXPECT_EQ(required.error().code, "storage");
  EXPECT_EQ(required.error().message, "the saved sign-in cannot be read right now");
  EXPECT_EQ(sign_in->require_login_binding().error().code, "storage");
}

TEST(SignInContext, WithoutSetUpNobodyIsSignedIn) {
  reset_sign_in_context_for_tests();
  EXPECT_EQ(current_session().kind, SessionLookupKind::nobody);
  EXPECT_EQ(require_session().error().message, "sign-in is not set up");
  const json status = sign_in_status();
  EXPECT_EQ(status["available"], false);
  EXPECT_EQ(status["label"], "Sign in");
  EXPECT_EQ(status["initials"], "?");
}

TEST(SignInErrors, MapToCommandErrorsAndLogCodes) {
  using desktop::identity::SignInError;
  using desktop::identity::SignInRefusal;
  struct Case {
    SignInError error;
    const char* kind;
    const char* code;
  };
  const std::vector<Case> cases = {
      {SignInError::refused(SignInRefusal::superseded), "cancelled", "refused=superseded"},
      {SignInError::session_rejected(), "not_signed_in", "session_rejected"},
      {SignInError::provider(500, {"a", "b", "c", "d", "e"}), "service", "provider status=500 codes=a,b,c,d"},
      {SignInError::provider(502, {}), "service", "provider status=502 codes=none"},
      {SignInError::network_error("connect"), "offline", "network"},
      {SignInError{SignInError::Kind::company_account}, "company_account", "company_account"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign_in_error_to_command_error(c.error).code, c.kind);
    EXPECT_EQ(sign_in_error_code(c.error), c.code);
  }
  EXPECT_EQ(account_label(true, std::string("nobody")), "nobody");
  EXPECT_EQ(account_label(true, std::string("@host")), "");
  EXPECT_EQ(account_label(true, std::nullopt), "Account");
}

}  // namespace
}  // namespace zuvo::hub::platform
