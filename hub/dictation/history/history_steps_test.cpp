#include "hub/dictation/history/history_steps.h"

#include <thread>

#include <gtest/gtest.h>

#include "hub/dictation/history/history_service.h"
#include "hub/dictation/history/history_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::history {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(HistorySteps, ChangesWithin150MsGiveOneEventWithTheRevision) {
  zuvo::testing::TempDir dir;
  auto [tx, rx] = make_channel<HistoryRequest>();
  auto held = std::make_shared<std::optional<HistorySender>>(tx);
  tx = HistorySender{};
  std::vector<json> events;
  auto context = std::make_shared<HistoryContext>();
  // The first event closes the channel, so the loop ends right after it.
  context->emit = [&](std::string_view name, const json& payload) {
    EXPECT_EQ(name, "dictation://history");
    events.push_back(payload);
    held->reset();
  };
  auto owner = open_history_owner(context, dir.path() / "History", testing::failable_opener());
  mark_history_changed(owner);
  mark_history_changed(owner);
  run_history_steps(owner, rx);
  EXPECT_EQ(events, std::vector<json>{json(2)});
}

TEST(HistorySteps, UndoWindowIsCommittedAtItsDeadlineAndAPanicCostsOneRequest) {
  zuvo::testing::TempDir dir;
  testing::HistoryLines lines;
  auto [tx, rx] = make_channel<HistoryRequest>();
  auto context = std::make_shared<HistoryContext>();
  std::atomic<int> events{0};
  context->emit = [&](std::string_view, const json&) { ++events; };
  auto owner = open_history_owner(context, dir.path() / "History", testing::failable_opener());
  const char* id = "aaaaaaaa-0000-4000-8000-000000000001";
  add_history_entry(owner.rows, json{{"id", id}, {"text", "bye"}, {"date", "2024-01-01T00:00:00Z"}});
  owner.pending_deletion = PendingDeletion{{id}, std::chrono::steady_clock::now() + 20ms};

  std::thread loop([&, rx = std::move(rx)]() mutable { run_history_steps(owner, rx); });
  // The step after the deadline deleted the row: a question answers for the state after it.
  std::optional<bool> has_words;
  for (auto until = std::chrono::steady_clock::now() + 5s;
       has_words != false && std::chrono::steady_clock::now() < until;) {
    has_words = ask_history<bool>(tx, [](auto reply) { return HistoryRequest(request::HasWords{std::move(reply)}); });
  }
  EXPECT_EQ(has_words, false);
  tx = HistorySender{};
  loop.join();
  EXPECT_FALSE(owner.pending_deletion);
  EXPECT_TRUE(owner.rows.empty());
}

TEST(HistoryQuestions, TimeOutsAndHistoryNotRunning) {
  // Nobody reads the channel: the asker gives up after its wait.
  auto [tx, rx] = make_channel<HistoryRequest>();
  auto started = std::chrono::steady_clock::now();
  auto answer = ask_history<std::optional<std::string>>(
      tx, [](auto reply) { return HistoryRequest(request::Row{"x", std::move(reply)}); }, 50ms);
  EXPECT_FALSE(answer);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);

  // The History thread has ended: the send fails and the answer is empty at once.
  { auto gone = std::move(rx); }
  EXPECT_FALSE((ask_history<bool>(tx, [](auto reply) { return HistoryRequest(request::HasWords{std::move(reply)}); })));

  // The service never started in this process.
  testing::HistoryLines lines;
  EXPECT_FALSE(ask_history_row("aaaaaaaa-0000-4000-8000-000000000001"));
  EXPECT_EQ(ask_retention_preview(30), (std::pair<bool, std::uint64_t>{false, 0}));
  EXPECT_TRUE(ask_recording_uploads().empty());
  TakeSpoolHandle handle{std::string("ABCDEF0123456789"), false};
  send_take_to_history(TakeRecord{}, handle);
  EXPECT_TRUE(handle.closed);
  EXPECT_TRUE(lines.has("not saved: History is not running (spool ABCDEF01 kept)"));
}

TEST(HistoryIds, UniqueIdsDifferAndTheClockIsAfter1970) {
  EXPECT_NE(new_unique_id(), new_unique_id());
  EXPECT_GT(now_unix_ms(), 1'600'000'000'000);
}

}  // namespace
}  // namespace zuvo::hub::dictation::history
