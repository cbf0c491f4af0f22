#include "hub/dictation/history_lane/account_lane_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zuvo::hub::dictation::history_lane {
namespace {

using nlohmann::json;

const AccountStorePaths kPaths{"/home/u/acc/account.sqlite", "/home/u/acc/vault.sqlite", "/home/u/acc"};

// Account sync's side as History sees it: a current store that tests set, and lane requests that
// are recorded with how many holders the open store had while the request ran.
class RecordingStore final : public AccountStoreAccess {
 public:
  struct Sent {
    LaneTarget target;
    std::string lane;
    json request;
    long open_store_holders = 0;
  };

  AccountStoreLookup current_account_store() override { return lookup; }
  base::Result<json> lane_request(LaneTarget target, std::string_view lane, json request) override {
    sent.push_back({std::move(target), std::string(lane), std::move(request), open.use_count()});
    return reply;
  }

  void open_for(std::string account) {
    open = std::make_shared<const OpenAccountStore>(OpenAccountStore{std::move(account), kPaths});
    lookup = open;
  }
  void context_for(std::string account) { lookup = AccountContext{std::move(account), kPaths}; }

  AccountStoreLookup lookup;
  OpenStoreHandle open;
  base::Result<json> reply = json{{"page", json::object()}};
  std::vector<Sent> sent;
};

enum class Outcome { refused, on_open_store, on_context };

TEST(AccountLaneRequest, RunsOnlyOnTheStoreOfTheRequestsAccount) {
  struct Case {
    std::string_view name;
    std::function<void(RecordingStore&)> state;
    LaneStoreMode mode;
    Outcome outcome;
  } cases[] = {
      {"signed out", [](auto&) {}, LaneStoreMode::any_store, Outcome::refused},
      {"signed out", [](auto&) {}, LaneStoreMode::fresh_connection, Outcome::refused},
      {"signed out", [](auto&) {}, LaneStoreMode::open_store_only, Outcome::refused},
      {"open", [](auto& s) { s.open_for("user_2Ab"); }, LaneStoreMode::any_store, Outcome::on_open_store},
      {"open", [](auto& s) { s.open_for("user_2Ab"); }, LaneStoreMode::fresh_connection, Outcome::on_context},
      {"open", [](auto& s) { s.open_for("user_2Ab"); }, LaneStoreMode::open_store_only, Outcome::on_open_store},
      {"open, other case", [](auto& s) { s.open_for("user_2ab"); }, LaneStoreMode::any_store, Outcome::refused},
      {"open, other case", [](auto& s) { s.open_for("user_2ab"); }, LaneStoreMode::fresh_connection, Outcome::refused},
      {"open, other", [](auto& s) { s.open_for("user_9"); }, LaneStoreMode::open_store_only, Outcome::refused},
      {"open, trailing blank", [](auto& s) { s.open_for("user_2Ab "); }, LaneStoreMode::any_store, Outcome::refused},
      {"context", [](auto& s) { s.context_for("user_2Ab"); }, LaneStoreMode::any_store, Outcome::on_context},
      {"context", [](auto& s) { s.context_for("user_2Ab"); }, LaneStoreMode::fresh_connection, Outcome::on_context},
      {"context", [](auto& s) { s.context_for("user_2Ab"); }, LaneStoreMode::open_store_only, Outcome::refused},
      {"context, other case", [](auto& s) { s.context_for("USER_2AB"); }, LaneStoreMode::any_store, Outcome::refused},
      {"context, other", [](auto& s) { s.context_for("user_9"); }, LaneStoreMode::fresh_connection, Outcome::refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", mode " << static_cast<int>(c.mode));
    RecordingStore store;
    c.state(store);
    const json request{{"command", "history_page"}, {"min_rows", 5}};
    const auto answer = account_lane_request(store, "user_2Ab", c.mode, "favorites", request);
    if (c.outcome == Outcome::refused) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), (base::Error{"stale_session", "this capture belongs to another account"}));
      EXPECT_TRUE(store.sent.empty());
      continue;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, store.reply.value());
    ASSERT_EQ(store.sent.size(), 1u);
    const auto& sent = store.sent[0];
    EXPECT_EQ(sent.lane, "favorites");
    EXPECT_EQ(sent.request, request);
    if (c.outcome == Outcome::on_open_store) {
      ASSERT_TRUE(std::holds_alternative<OpenStoreHandle>(sent.target));
      EXPECT_EQ(std::get<OpenStoreHandle>(sent.target), store.open);
    } else {
      ASSERT_TRUE(std::holds_alternative<AccountContext>(sent.target));
      EXPECT_EQ(std::get<AccountContext>(sent.target), (AccountContext{"user_2Ab", kPaths}));
    }
  }
}

TEST(AccountLaneRequest, FreshConnectionLetsTheSharedStoreGoBeforeTheRequestRuns) {
  RecordingStore store;
  store.open_for("acc");
  ASSERT_TRUE(account_lane_request(store, "acc", LaneStoreMode::fresh_connection, "history", json::object()));
  ASSERT_TRUE(account_lane_request(store, "acc", LaneStoreMode::any_store, "history", json::object()));
  ASSERT_EQ(store.sent.size(), 2u);
  // Holders while the request ran: the test's own two (`open`, `lookup`), plus the gate's for any_store.
  EXPECT_EQ(store.sent[0].open_store_holders, 2);
  EXPECT_EQ(store.sent[1].open_store_holders, 3);
  store.sent.clear();
  EXPECT_EQ(store.open.use_count(), 2);  // the gate kept nothing
}

TEST(AccountLaneRequest, LaneErrorsPassThroughUnchanged) {
  const base::Error errors[] = {
      {"local_unavailable", "this PC's local store did not open (locked)"},
      {"not_signed_in", "sign in to open your account content"},
      {"lane_command_refused", "the store refused the command"},
      {"stale_session", "the store's own stale session"},
  };
  for (const auto& error : errors) {
    RecordingStore store;
    store.context_for("acc");
    store.reply = std::unexpected(error);
    const auto answer = account_lane_request(store, "acc", LaneStoreMode::any_store, "history", json::object());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), error);
    EXPECT_EQ(store.sent.size(), 1u);
  }
}

TEST(AccountLaneRequest, ARefusedRequestIsNeverSentLater) {
  RecordingStore store;
  store.open_for("old");
  EXPECT_FALSE(account_lane_request(store, "new", LaneStoreMode::any_store, "history", json{{"n", 1}}));
  store.open_for("new");
  EXPECT_TRUE(account_lane_request(store, "new", LaneStoreMode::any_store, "history", json{{"n", 2}}));
  ASSERT_EQ(store.sent.size(), 1u);
  EXPECT_EQ(store.sent[0].request, (json{{"n", 2}}));
}

TEST(AccountLaneRequest, AHubWithoutAccountSyncRefusesEveryRequest) {
  SignedOutAccountStore store;
  const auto answer = account_lane_request(store, "acc", LaneStoreMode::any_store, "history", json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, "stale_session");
}

}  // namespace
}  // namespace zuvo::hub::dictation::history_lane
