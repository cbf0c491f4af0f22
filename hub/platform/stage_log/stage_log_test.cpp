#include "hub/platform/stage_log/stage_log.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "hub/platform/stage_log/stage_breadcrumb.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LineCase {
  double seconds;
  const char* stage;
  const char* detail;
  std::optional<std::uint64_t> duration;
  const char* line;
};

TEST(StageLine, FormatsTimeStageDetailAndDuration) {
  const LineCase cases[] = {
      {1714564800.1234, "Hub starting", "version=0.11.51", std::nullopt, "1714564800.123  Hub starting  version=0.11.51\n"},
      {1.5, "settings open", "", std::nullopt, "1.500  settings open\n"},
      {1.5, "sync", "", 812, "1.500  sync  (812ms)\n"},
      {1.5, "sync", "", 0, "1.500  sync  (0ms)\n"},
      {2.0, "agent host", "a  b", 7, "2.000  agent host  a  b  (7ms)\n"},
      {-3.2, "before 1970", "", std::nullopt, "0.000  before 1970\n"},
      {std::nan(""), "nan", "", std::nullopt, "0.000  nan\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_stage_line(c.seconds, c.stage, c.detail, c.duration), c.line);
  }
}

// The stage log is process-wide; these run in order in one process.
TEST(StageLog, ClosedLogDropsWritesAndFlushReturnsAtOnceThenOpenAppendsInOrder) {
  EXPECT_FALSE(stage_log_path());
  stage_log_write("dropped", "before open");
  stage_log_flush(std::chrono::hours(1));  // would hang if it waited

  stage_breadcrumb("early one", "a");
  for (int i = 0; i < 5; ++i) stage_breadcrumb("early more", std::to_string(i));
  const auto held = take_early_breadcrumbs();
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[0], (std::pair<std::string, std::string>{"early one", "a"}));

  testing::TempDir dir;
  const auto folder = dir.path() / "nested" / "com.kemulan.zuvo";
  {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "roduroz-backend.log") << "earlier run\n";
  }
  ASSERT_TRUE(stage_log_open(folder));
  ASSERT_EQ(stage_log_path(), folder / "roduroz-backend.log");

  std::vector<base::NamedThread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.push_back(*base::NamedThread::spawn("writer", [t] {
      for (int i = 0; i < 200; ++i) stage_log_write("t" + std::to_string(t), std::to_string(i));
    }));
  }
  for (auto& w : writers) ASSERT_TRUE(w.join());
  stage_breadcrumb("late crumb", "x");
  stage_log_flush(std::chrono::seconds(30));

  const auto text = read_text(folder / "roduroz-backend.log");
  ASSERT_TRUE(text.starts_with("earlier run\n"));
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_NE(text.find("  late crumb  x\n"), std::string::npos);
  // Each thread's lines keep their order.
  for (int t = 0; t < 4; ++t) {
    std::size_t at = 0;
    for (int i = 0; i < 200; ++i) {
      const auto next = text.find("  t" + std::to_string(t) + "  " + std::to_string(i) + "\n", at);
      ASSERT_NE(next, std::string::npos) << t << " " << i;
      at = next;
    }
  }

  // Opening again moves the writer; the earlier lines stay where they were.
  testing::TempDir second;
  ASSERT_TRUE(stage_log_open(second.path()));
  stage_log_write("moved");
  stage_log_flush(std::chrono::seconds(30));
  EXPECT_NE(read_text(second.path() / "roduroz-backend.log").find("  moved\n"), std::string::npos);
  EXPECT_EQ(read_text(folder / "roduroz-backend.log").find("moved"), std::string::npos);
}

TEST(StageLog, UnwritableFolderIsAnErrorAndChangesNothing) {
  const auto before = stage_log_path();
  testing::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  EXPECT_FALSE(stage_log_open(dir.path() / "file" / "below"));
  EXPECT_EQ(stage_log_path(), before);
}

TEST(StageLog, DeveloperSinkHearsEveryLine) {
  std::vector<std::string> heard;
  std::mutex mu;
  stage_log_set_developer_sink([&](std::int64_t ms, std::string_view stage, std::string_view detail,
                                   std::optional<std::uint64_t> d) {
    std::lock_guard lock(mu);
    EXPECT_GT(ms, 0);
    heard.push_back(std::string(stage) + "|" + std::string(detail) + "|" + (d ? std::to_string(*d) : "-"));
  });
  stage_log_write("timed", "x", 5);
  stage_log_set_developer_sink({});
  stage_log_write("after");
  EXPECT_EQ(heard, std::vector<std::string>{"timed|x|5"});
}

}  // namespace
}  // namespace zuvo::hub::platform
