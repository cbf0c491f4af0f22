#include "desktop/identity/hosted_session/hosted_session.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/base64.h"
#include "core/identity/token_session/token_binding.h"

namespace zuvo::desktop::identity {
namespace {

// Items in memory; keys in `refuse_remove` fail to be removed, as a locked file would.
class MemoryItems : public HostedItemStore {
 public:
  bool exists(std::string_view key) override { return items.contains(std::string(key)); }
  ItemRead read(std::string_view key) override {
    const auto it = items.find(std::string(key));
    if (it == items.end()) return {kItemMissing, {}};
    return {kItemDone, it->second};
  }
  int write(std::string_view key, std::string_view bytes) override {
    if (refuse_write) return kItemFailed;
    items[std::string(key)] = std::string(bytes);
    return kItemDone;
  }
  int remove(std::string_view key) override {
    if (refuse_remove.contains(std::string(key))) return kItemFailed;
    items.erase(std::string(key));
    return kItemDone;
  }

  std::map<std::string, std::string> items;
  std::set<std::string> refuse_remove;
  bool refuse_write = false;
};

const HostedConfig kConfig{"Zuvo", "default", false};
const std::string kRefreshItem = "account-refresh.default";

std::string jwt_with_sid(std::string_view sid) {
  const auto part = [](std::string_view text) {
    return base::base64_encode(text, base::Base64Alphabet::url_safe, false);
  };
  return part("{\"alg\":\"none\"}") + "." + part("{\"sid\":\"" + std::string(sid) + "\"}") + ".sig";
}

TokenSet tokens(std::string_view refresh, std::string_view sid, std::optional<double> expires_at = 5000) {
  TokenSet t;
  t.access_token = base::SecretString(jwt_with_sid(sid));
  t.refresh_token = base::SecretString(refresh);
  t.session_id = std::string(sid);
  t.user = "user_1";
  t.expires_at = expires_at;
  return t;
}

class HostedSessionTest : public ::testing::Test {
 protected:
  HostedSession make(std::optional<SavedSignIn> saved = std::nullopt, HostedConfig config = kConfig) {
    return *HostedSession::create(std::move(config), store, saved);
  }
  HostedSession signed_in(HostedConfig config = kConfig) {
    HostedSession session = make(std::nullopt, config);
    EXPECT_TRUE(std::holds_alternative<TokensStored>(session.step(SignedInTokens{tokens("rt_1", "sess_1"), {1000, 10}}).output));
    return session;
  }
  MemoryItems store;
};

TEST(HostedConfigTest, Names) {
  EXPECT_TRUE(check_hosted_config(kConfig));
  EXPECT_TRUE(check_hosted_config({std::string(256, 'a'), "s", false}));
  EXPECT_TRUE(check_hosted_config({"\u00e9t\u00e9", "s", false}));
  for (const HostedConfig& bad : {HostedConfig{"", "s", false}, HostedConfig{std::string(257, 'a'), "s", false},
                                 HostedConfig{"a\tb", "s", false}, HostedConfig{"a", "x\u0085", false},
                                 HostedConfig{"a", "\x7f", false}}) {
    EXPECT_EQ(check_hosted_config(bad).error().code, "invalid_config");
  }
  EXPECT_EQ(format_refresh_key(kConfig), "refresh.default");
  EXPECT_EQ(format_journal_binding_key(kConfig), "journal.binding.default");
}

TEST_F(HostedSessionTest, RefreshMarginTable) {
  struct Case {
    bool short_margin;
    double wall;
    bool use_cached;
  };
  // The token expires at wall time 5000.
  const Case cases[] = {{false, 5000 - 121, true}, {false, 5000 - 120, false}, {false, 5000 - 119, false},
                        {true, 5000 - 11, true},   {true, 5000 - 10, false},   {true, 5000 - 9, false}};
  for (const auto& c : cases) {
    store.items.clear();
    HostedSession session = signed_in({"Zuvo", "default", c.short_margin});
    const auto out = session.step(EnsureToken{{c.wall, 0}, false}).output;
    EXPECT_EQ(std::holds_alternative<UseToken>(out), c.use_cached) << c.wall;
    EXPECT_EQ(std::holds_alternative<RefreshNeeded>(out), !c.use_cached) << c.wall;
  }
}

TEST_F(HostedSessionTest, LocalDeadlineWithoutProviderExpiry) {
  HostedSession session = make();
  TokenSet t = tokens("rt_1", "sess_1", std::nullopt);
  t.lifetime_seconds = 300;
  session.step(SignedInTokens{std::move(t), {1000, 50}});
  EXPECT_TRUE(std::holds_alternative<UseToken>(session.step(EnsureToken{{99999, 50 + 300 - 121}}).output));
  EXPECT_TRUE(std::holds_alternative<RefreshNeeded>(session.step(EnsureToken{{0, 50 + 300 - 119}}).output));
}

TEST_F(HostedSessionTest, RefreshRoundTrip) {
  HostedSession session = signed_in();
  const auto asked = session.step(EnsureToken{{1000, 10}, true});
  const auto& need = std::get<RefreshNeeded>(asked.output);
  EXPECT_EQ(need.refresh_token.view(), "rt_1");
  EXPECT_EQ(std::get<AwaitRefresh>(session.step(EnsureToken{{1000, 10}, true}).output).request_id, need.request_id);

  const auto done = session.step(RefreshReply{need.request_id, {1000, 10}, tokens("rt_2", "sess_1", 9000)});
  EXPECT_EQ(std::get<TokenRefreshed>(done.output).access_token.view(), jwt_with_sid("sess_1"));
  EXPECT_FALSE(done.snapshot.in_flight);
  EXPECT_EQ(done.snapshot.expires_at, 9000);
  // The stored token is the new one, bound to the same login.
  EXPECT_EQ(std::get<RefreshToken>(session.step(ReadRefreshToken{}).output).token->view(), "rt_2");
  EXPECT_EQ(done.snapshot.login_binding, session.snapshot().login_binding);
}

TEST_F(HostedSessionTest, RefreshReplyOutcomes) {
  struct Case {
    const char* name;
    std::variant<TokenSet, RefreshError> reply;
    std::size_t output;
    bool still_restored;
  };
  const Case cases[] = {
      {"401 invalid_grant", RefreshError{401, "invalid_grant"}, HostedOutput(SessionEnded{}).index(), false},
      {"400 session_expired", RefreshError{400, "session_expired"}, HostedOutput(SessionEnded{}).index(), false},
      {"500", RefreshError{500, "invalid_grant"}, HostedOutput(RefreshFailed{}).index(), true},
      {"403 invalid_grant", RefreshError{403, "invalid_grant"}, HostedOutput(RefreshFailed{}).index(), true},
      {"session claim differs", tokens("rt_2", "sess_1"), HostedOutput(Rejected{}).index(), true},
  };
  for (const auto& c : cases) {
    store.items.clear();
    HostedSession session = signed_in();
    std::variant<TokenSet, RefreshError> reply = c.reply;
    if (auto* t = std::get_if<TokenSet>(&reply)) t->access_token = base::SecretString(jwt_with_sid("sess_other"));
    const auto id = std::get<RefreshNeeded>(session.step(EnsureToken{{1000, 10}, true}).output).request_id;
    const auto out = session.step(RefreshReply{id, {1000, 10}, std::move(reply)});
    EXPECT_EQ(out.output.index(), c.output) << c.name;
    EXPECT_EQ(out.snapshot.restored, c.still_restored) << c.name;
    EXPECT_EQ(store.items.contains(kRefreshItem), c.still_restored) << c.name;
  }
}

TEST_F(HostedSessionTest, ReplyAfterFreshSignInIsIgnored) {
  HostedSession session = signed_in();
  const auto id = std::get<RefreshNeeded>(session.step(EnsureToken{{1000, 10}, true}).output).request_id;
  session.step(SignedInTokens{tokens("rt_new", "sess_2"), {1000, 10}});
  EXPECT_TRUE(std::holds_alternative<ReplyIgnored>(
      session.step(RefreshReply{id, {1000, 10}, tokens("rt_old", "sess_1")}).output));
  EXPECT_EQ(session.snapshot().session_id, "sess_2");
  EXPECT_EQ(std::get<RefreshToken>(session.step(ReadRefreshToken{}).output).token->view(), "rt_new");
  // Nor can a late terminal error end the newer session.
  const auto id2 = std::get<RefreshNeeded>(session.step(EnsureToken{{1000, 10}, true}).output).request_id;
  session.step(SignedInTokens{tokens("rt_3", "sess_3"), {1000, 10}});
  EXPECT_TRUE(std::holds_alternative<ReplyIgnored>(
      session.step(RefreshReply{id2, {1000, 10}, RefreshError{401, "invalid_grant"}}).output));
  EXPECT_TRUE(session.snapshot().restored);
}

TEST_F(HostedSessionTest, RegistryKeepsTheNewest256) {
  HostedSession session = signed_in();
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 300; ++i) {
    ids.push_back(std::get<RefreshNeeded>(session.step(EnsureToken{{1000, 10}, true}).output).request_id);
    session.step(CancelRefresh{ids.back()});
  }
  EXPECT_TRUE(std::holds_alternative<ReplyIgnored>(
      session.step(RefreshReply{ids.front(), {1000, 10}, tokens("rt_x", "sess_1")}).output));
  EXPECT_TRUE(std::holds_alternative<ReplyIgnored>(
      session.step(RefreshReply{ids[300 - 257], {1000, 10}, tokens("rt_x", "sess_1")}).output));
  EXPECT_TRUE(std::holds_alternative<TokenRefreshed>(
      session.step(RefreshReply{ids[300 - 256], {1000, 10}, tokens("rt_x", "sess_1")}).output));
}

TEST_F(HostedSessionTest, FenceStandsUntilTheTokenIsGone) {
  HostedSession session = signed_in();
  store.refuse_remove = {kRefreshItem};
  const auto forgotten = session.step(ForgetSession{false});
  EXPECT_TRUE(std::holds_alternative<Forgotten>(forgotten.output));
  EXPECT_EQ(store.items["account-fence"], "1");
  EXPECT_TRUE(store.items.contains(kRefreshItem));
  EXPECT_FALSE(forgotten.snapshot.access_token);

  // The old account's token is never read while the fence stands.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(std::holds_alternative<NoSession>(session.step(EnsureToken{{1000, 10}, true}).output));
    EXPECT_FALSE(std::get<RefreshToken>(session.step(ReadRefreshToken{}).output).token);
    EXPECT_TRUE(store.items.contains("account-fence"));
  }
  store.refuse_remove.clear();
  EXPECT_TRUE(std::holds_alternative<NoSession>(session.step(EnsureToken{{1000, 10}, true}).output));
  EXPECT_FALSE(store.items.contains("account-fence"));
  EXPECT_FALSE(store.items.contains(kRefreshItem));
}

TEST_F(HostedSessionTest, FailedWriteLeavesFenceAndCache) {
  HostedSession session = signed_in();
  store.items["account-fence"] = "1";
  store.refuse_write = true;
  const auto out = session.step(SignedInTokens{tokens("rt_2", "sess_2"), {1000, 10}});
  EXPECT_EQ(std::get<StoreFailed>(out.output).status, kItemFailed);
  EXPECT_EQ(out.snapshot.session_id, "sess_1");
  EXPECT_TRUE(store.items.contains("account-fence"));
  store.refuse_write = false;
  EXPECT_TRUE(std::holds_alternative<TokensStored>(session.step(SignedInTokens{tokens("rt_2", "sess_2"), {1000, 10}}).output));
  EXPECT_FALSE(store.items.contains("account-fence"));
}

TEST_F(HostedSessionTest, ForgetRemovesItemsAndCanReturnTheToken) {
  HostedSession session = signed_in();
  store.items["account-journal.binding.default"] = "j";
  const auto out = session.step(ForgetSession{true});
  EXPECT_EQ(std::get<Forgotten>(out.output).refresh_token->view(), "rt_1");
  EXPECT_TRUE(store.items.empty());
  EXPECT_FALSE(out.snapshot.restored);
  EXPECT_FALSE(out.snapshot.session_id);
  EXPECT_EQ(out.snapshot.forgets, 1u);
}

TEST_F(HostedSessionTest, CreateBindsTheSavedToken) {
  // The "session" item's binding is kept when it names the saved session.
  const std::string binding = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  store.items["session"] = R"({"LoginBinding":")" + binding + R"(","SessionId":"sess_1"})";
  HostedSession session = make(SavedSignIn{base::SecretString("rt_saved"), "sess_1"});
  EXPECT_EQ(session.snapshot().login_binding, binding);
  const auto item = nlohmann::json::parse(store.items.at(kRefreshItem));
  EXPECT_EQ(item["token"], "rt_saved");
  EXPECT_EQ(core::identity::verify_token_binding("rt_saved", item["record"].get<std::string>()), binding);

  // Restarting with the same token keeps the binding from its record.
  store.items.erase("session");
  HostedSession again = make(SavedSignIn{base::SecretString("rt_saved"), "sess_1"});
  EXPECT_EQ(again.snapshot().login_binding, binding);
  EXPECT_TRUE(std::holds_alternative<Restored>(again.step(Restore{"sess_1", "user_1"}).output));

  // Another session's item gives a new binding.
  store.items["session"] = R"({"LoginBinding":")" + binding + R"(","SessionId":"sess_9"})";
  HostedSession other = make(SavedSignIn{base::SecretString("rt_other"), "sess_2"});
  EXPECT_NE(other.snapshot().login_binding, binding);
  EXPECT_TRUE(core::identity::sync_is_uuid_text(*other.snapshot().login_binding));

  // Without a saved sign-in a stored token is removed.
  HostedSession nobody = make();
  EXPECT_FALSE(store.items.contains(kRefreshItem));
  EXPECT_TRUE(std::holds_alternative<NoSession>(nobody.step(Restore{"sess_1", "u"}).output));
}

TEST_F(HostedSessionTest, ConfirmBinding) {
  HostedSession session = signed_in();
  const HostedSnapshot s = session.snapshot();
  EXPECT_FALSE(std::get<BindingChecked>(
      session.step(ConfirmBinding{"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", s.session_epoch, s.binding_epoch}).output).accepted);
  EXPECT_FALSE(std::get<BindingChecked>(
      session.step(ConfirmBinding{*s.login_binding, s.session_epoch, s.binding_epoch + 1}).output).accepted);
  EXPECT_TRUE(std::get<BindingChecked>(
      session.step(ConfirmBinding{*s.login_binding, s.session_epoch, s.binding_epoch}).output).accepted);
  store.items["account-fence"] = "1";
  EXPECT_FALSE(std::get<BindingChecked>(
      session.step(ConfirmBinding{*s.login_binding, s.session_epoch, s.binding_epoch}).output).accepted);
}

TEST_F(HostedSessionTest, EveryInputCountsAStep) {
  HostedSession session = make();
  EXPECT_EQ(session.step(Describe{}).snapshot.steps, 1u);
  const auto out = session.step(Describe{});
  EXPECT_EQ(out.snapshot.steps, 2u);
  const auto& d = std::get<Description>(out.output);
  EXPECT_EQ(d.application_name, "Zuvo");
  EXPECT_EQ(d.refresh_key, "refresh.default");
  EXPECT_EQ(d.journal_binding_key, "journal.binding.default");
}

}  // namespace
}  // namespace zuvo::desktop::identity
