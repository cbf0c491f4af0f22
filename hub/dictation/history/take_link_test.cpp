#include "hub/dictation/history/take_link.h"

#include <gtest/gtest.h>

#include "base/digest.h"

#include "hub/dictation/history/history_service.h"
#include "hub/dictation/history/history_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One History service per process, as in the hub.
class TakeLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The crypto library sets itself up here, on the main thread, rather than on the History
    // thread, which lives to the end of the process.
    (void)base::sha256("");
    dir_ = new zuvo::testing::TempDir();
    start_history_service(HistoryServiceStart{std::make_shared<HistoryContext>(), dir_->path(),
                                              testing::failable_opener(), {}, {}, {}});
  }
  static std::filesystem::path folder() { return history_folder_of(dir_->path()); }

  static take::TakeEntry entry(std::string id, std::string text) {
    take::TakeEntry e;
    e.entry_id = std::move(id);
    e.text = std::move(text);
    e.app_label = "Notes";
    e.length_seconds = 2;
    return e;
  }

  // The row's delivery once History holds it with `state` (asking again for at most 5 s).
  static json delivery_eventually(const std::string& id, std::string_view state) {
    auto [tx, pause] = make_channel<int>();
    json last;
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      (void)ask_history_row(id);  // answered after every request sent before it
      const json rows = testing::file_entries(folder());
      for (const auto& row : rows.is_array() ? rows : json::array()) {
        if (row.is_object() && row.value("id", "") == id) last = row.value("delivery", json());
      }
      if (last.is_object() && last.value("state", "") == state) return last;
      pause.receive_for(10ms);
    }
    return last;
  }

  static zuvo::testing::TempDir* dir_;
  TakeHistoryLink link;
};
zuvo::testing::TempDir* TakeLink::dir_ = nullptr;

TEST_F(TakeLink, WrittenAheadAsAttemptingThenFinishedWithItsDeliveryState) {
  const std::string id = "5a1b2c3d-0000-4000-8000-000000000001";
  link.write_ahead(entry(id, "hello there"));
  EXPECT_EQ(delivery_eventually(id, "attempting")["state"], "attempting");
  link.save_take_history(take::HistorySave{id}, take::DeliveryState::uncertain());
  EXPECT_EQ(delivery_eventually(id, "uncertain")["state"], "uncertain");
  EXPECT_EQ(link.pending_entries(), 0u);
  EXPECT_EQ(ask_history_row(id), "hello there");
}

TEST_F(TakeLink, AFailedTakeIsRecordedAndSoIsItsRetry) {
  const std::string id = "5a1b2c3d-0000-4000-8000-000000000002";
  link.write_ahead(entry(id, "lost words"));
  link.save_take_history(take::HistorySave{id}, take::DeliveryState::not_inserted(std::string("noFocusedApp")));
  EXPECT_EQ(delivery_eventually(id, "notInserted"), (json{{"reason", "noFocusedApp"}, {"state", "notInserted"}}));

  // Typed again under the same entry: in flight once more, then settled as typed.
  link.write_ahead(entry(id, "lost words"));
  EXPECT_EQ(delivery_eventually(id, "attempting")["state"], "attempting");
  link.save_take_history(take::HistorySave{id}, take::DeliveryState::typed());
  EXPECT_EQ(delivery_eventually(id, "deliveredPosted")["state"], "deliveredPosted");
}

TEST_F(TakeLink, RefusalsCommandsAndPasswordFields) {
  const std::string refused = "5a1b2c3d-0000-4000-8000-000000000003";
  link.history_entry_finish(entry(refused, "not typed"), std::string("insertionRejected"));
  EXPECT_EQ(delivery_eventually(refused, "notInserted")["reason"], "insertionRejected");

  const std::string command = "5a1b2c3d-0000-4000-8000-000000000004";
  link.history_entry_finish(entry(command, "open notes"), std::nullopt);
  EXPECT_EQ(delivery_eventually(command, "deliveredPosted")["state"], "deliveredPosted");

  // A password field keeps nothing: the write-ahead row stays as it was, never with a final state.
  const std::string secret = "5a1b2c3d-0000-4000-8000-000000000005";
  link.write_ahead(entry(secret, "hunter2"));
  ASSERT_EQ(delivery_eventually(secret, "attempting")["state"], "attempting");
  link.save_take_history_nothing_kept(take::HistorySave{secret});
  EXPECT_EQ(link.pending_entries(), 0u);
  link.save_take_history(take::HistorySave{secret}, take::DeliveryState::typed());  // nothing written ahead
  EXPECT_EQ(delivery_eventually(secret, "deliveredPosted")["state"], "attempting");
}

TEST(TakeLinkValues, DeliveryStatesAsHistoryValues) {
  EXPECT_EQ(history_delivery_value(take::DeliveryState::typed()), (DeliveryValue{"deliveredPosted", std::nullopt}));
  EXPECT_EQ(history_delivery_value(take::DeliveryState::uncertain()), (DeliveryValue{"uncertain", std::nullopt}));
  EXPECT_EQ(history_delivery_value(take::DeliveryState::not_inserted(std::nullopt)),
            (DeliveryValue{"notInserted", std::string("insertionRejected")}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
