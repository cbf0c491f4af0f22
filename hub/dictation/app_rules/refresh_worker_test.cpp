#include "hub/dictation/app_rules/refresh_worker.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "os/desktop/scripted_windows.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

using nlohmann::json;

// A "rules" collection whose content the test sets; "styles" stays empty.
class SettableLanes final : public AccountLanes {
 public:
  std::expected<json, CommandError> lane_request(std::string_view lane, const json&) override {
    std::lock_guard lock(mutex);
    return lane == "rules" ? rules : json{{"entities", json::array()}};
  }
  bool account_store_open() override { return true; }
  std::mutex mutex;
  json rules = {{"entities", json::array()}};
};

TEST(RefreshWorker, ReadsAtOnceAndAgainOnWake) {
  SettableLanes lanes;
  os::ScriptedWindows windows;
  AppRules rules(lanes, windows);
  std::mutex mutex;
  std::condition_variable cv;
  int changes = 0;
  auto worker = RefreshWorker::start(rules, [&] {
    std::lock_guard lock(mutex);
    ++changes;
    cv.notify_all();
  });
  ASSERT_TRUE(worker);
  auto wait_for_changes = [&](int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return changes >= n; });
  };
  ASSERT_TRUE(wait_for_changes(1));
  {
    std::lock_guard lock(lanes.mutex);
    lanes.rules = {{"entities",
                    {{{"entity", "app:1"},
                      {"generation", "1"},
                      {"tombstone", false},
                      {"fields",
                       {{"selector",
                         {{"state", "value"},
                          {"value", {{"kind", "platform_app"}, {"version", 1}, {"platform", "windows"},
                                     {"identity", "notepad.exe"}, {"identity_strength", "basename"}}}}},
                        {"language", {{"state", "value"}, {"value", "it"}}}}}}}}};
  }
  (*worker)->wake();
  ASSERT_TRUE(wait_for_changes(2));
  EXPECT_EQ(rules.peek_app_settings("notepad.exe").language, "it");
  worker->reset();  // stops and joins without waiting out the 300 seconds
}

}  // namespace
}  // namespace zuvo::hub::dictation::app_rules
