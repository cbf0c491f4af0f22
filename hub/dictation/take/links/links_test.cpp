#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/take/links/delivery_receipts.h"
#include "hub/dictation/take/links/live_takes.h"
#include "hub/dictation/take/links/pill_links.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/shell_test_support.h"

namespace zuvo::hub::dictation::take {
namespace {

using nlohmann::json;

TEST(TakeId, LogPrefix) {
  EXPECT_EQ(take_label(12), "g12");
  EXPECT_EQ(take_log_prefix(0), "take=g0");
}

TEST(LiveTakes, MarkedTakesInAscendingOrder) {
  LiveTakeRegistry registry;
  registry.enter(3, {.first = true, .second = true});
  registry.enter(1, {.first = false, .second = true});
  registry.enter(2, {.first = true, .second = false});
  const std::map<TakeId, int> table = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  EXPECT_EQ(takes_marked_live(table, registry), (std::vector<TakeId>{1, 3}));
  EXPECT_TRUE(takes_marked_live(std::map<TakeId, int>{}, registry).empty());
  registry.leave(3);
  EXPECT_EQ(takes_marked_live(table, registry), (std::vector<TakeId>{1}));
}

TEST(LiveTakes, ListenerHearsOnlyTakesWithFirstFlagAndNotSecond) {
  LiveTakeRegistry registry;
  std::vector<std::pair<TakeId, std::string>> heard;
  EXPECT_FALSE(registry.notify_live_words(1, "no listener"));
  registry.set_listener([&](TakeId take, std::string_view text) {
    // Called without the registry's lock: reading it again must not deadlock.
    EXPECT_TRUE(registry.is_live(take));
    heard.emplace_back(take, std::string(text));
  });
  registry.enter(1, {.first = true});
  registry.enter(2, {.first = true, .second = true});
  registry.enter(3, {});
  EXPECT_TRUE(registry.notify_live_words(1, "hello"));
  EXPECT_FALSE(registry.notify_live_words(2, "marked"));
  EXPECT_FALSE(registry.notify_live_words(3, "not first"));
  EXPECT_FALSE(registry.notify_live_words(4, "absent"));
  registry.set_listener(std::nullopt);
  EXPECT_FALSE(registry.notify_live_words(1, "gone"));
  EXPECT_EQ(heard, (std::vector<std::pair<TakeId, std::string>>{{1, "hello"}}));
}

struct Heard {
  std::vector<std::pair<TakeId, DeliveryReceipt>> receipts;
  ReceiptListener listener(TakeId take) {
    return [this, take](const DeliveryReceipt& r) { receipts.emplace_back(take, r); };
  }
};

TEST(DeliveryReceiptsTest, GivenOnceAndCalledOutsideTheLock) {
  DeliveryReceipts registry;
  Heard heard;
  registry.wait_for(1, [&](const DeliveryReceipt& r) {
    EXPECT_FALSE(registry.waiting(1));  // would deadlock under the lock
    heard.receipts.emplace_back(1, r);
  });
  EXPECT_TRUE(registry.waiting(1));
  EXPECT_TRUE(registry.fire(1, {"posted", "Editor", "hi"}));
  EXPECT_FALSE(registry.fire(1, {"posted", "Editor", "again"}));
  ASSERT_EQ(heard.receipts.size(), 1u);
  EXPECT_EQ(heard.receipts[0].second.status, "posted");
  EXPECT_EQ(heard.receipts[0].second.text, "hi");
}

TEST(DeliveryReceiptsTest, RetainedDataWaitsForTheCheck) {
  DeliveryReceipts registry;
  Heard heard;
  registry.wait_for(5, heard.listener(5));
  registry.wait_for(6, heard.listener(6));
  EXPECT_FALSE(registry.fire_retained(5, kReceiptVerified));  // nothing retained yet
  EXPECT_TRUE(registry.retain(5, "Old", "old text"));
  EXPECT_TRUE(registry.retain(5, "Editor", "new text"));
  EXPECT_FALSE(registry.retain(9, "x", "y"));
  EXPECT_TRUE(heard.receipts.empty());
  EXPECT_TRUE(registry.fire_retained(5, kReceiptVerified));
  EXPECT_FALSE(registry.waiting(5));
  EXPECT_TRUE(registry.waiting(6));
  ASSERT_EQ(heard.receipts.size(), 1u);
  EXPECT_EQ(heard.receipts[0].second.status, "verified");
  EXPECT_EQ(heard.receipts[0].second.app, "Editor");
  EXPECT_EQ(heard.receipts[0].second.text, "new text");
}

TEST(DeliveryReceiptsTest, KeepsTheFourNewestTakes) {
  DeliveryReceipts registry;
  Heard heard;
  for (TakeId take : {7, 3, 9, 1, 8, 2}) registry.wait_for(take, heard.listener(take));
  EXPECT_EQ(registry.size(), kMaxDeliveryReceipts);
  for (TakeId gone : {1, 2}) EXPECT_FALSE(registry.waiting(gone)) << gone;
  for (TakeId kept : {3, 7, 8, 9}) EXPECT_TRUE(registry.waiting(kept)) << kept;
  EXPECT_TRUE(heard.receipts.empty());  // trimmed waiters are released, never called
}

TEST(PillLinks, WarningNoticeAndTrayEntries) {
  const auto notice = pill_state_value(warning_notice("Could not insert your text"));
  EXPECT_EQ(notice["kind"], "notice");
  EXPECT_EQ(notice["icon"], "warning");
  EXPECT_EQ(notice["title"], "Could not insert your text");
  EXPECT_EQ(notice["problem"], true);
  EXPECT_TRUE(!notice.contains("detail") || notice["detail"].is_null());

  std::vector<int> pasted;
  auto entries = tray_recent_entries([&](std::uint8_t n) { pasted.push_back(n); });
  for (auto i : {4, 0, 2}) entries[static_cast<std::size_t>(i)]();
  EXPECT_EQ(pasted, (std::vector<int>{4, 0, 2}));
  EXPECT_EQ(tray_recent_item(0), "dictation.recent.0");
  EXPECT_EQ(tray_recent_item(4), "dictation.recent.4");
}

TEST(PillLinks, LiveWordsReachThePillThreadUntilItStops) {
  post_pill_live_words(1, "before the pill thread");  // dropped, no error
  shell::AppBuilder builder(shell::test_config({shell::window_named(std::string(kPillWindowLabel))}));
  auto app = builder.build();
  ASSERT_TRUE(app);
  shell::Recorder<json> pill;
  app->listen(std::string(kPillEvent), [&](const shell::Event& e) { pill.add(e.payload); });
  ASSERT_TRUE(start_pill_threads(*app));
  post_pill_live_words(2, "hello there");
  ASSERT_TRUE(pill.wait_for_count(1));
  stop_pill_threads();
  post_pill_live_words(3, "after it stopped");  // dropped, no error
  const auto drawn = pill.values();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]["kind"], "words");
  EXPECT_EQ(drawn[0]["text"], "hello there");
}

}  // namespace
}  // namespace zuvo::hub::dictation::take
