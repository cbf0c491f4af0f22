#include "base/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "testing/temp_home.h"

namespace zuvo::base::log {
namespace {

namespace fs = std::filesystem;
using zuvo::testing::TempDir;

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class HubLog : public ::testing::Test {
 protected:
  void TearDown() override { shutdown(); }
  TempDir dir_;
  fs::path folder_ = dir_.path() / "logs";
};

TEST_F(HubLog, LinesLandInTheFileWithTheirTargetAndLevel) {
  Logger early = for_module("zuvo_hub_lib::platform");  // taken before the file is open
  early.info("dropped before init");
  ASSERT_TRUE(init_hub_log(folder_));
  Logger shell = for_module("zuvo_hub_lib::shell");
  shell.info("tray ready in {} ms", 42);
  shell.debug("below the level");
  early.warn("{}", "from the early logger");
  for_module("zuvo_hub_lib::shell").error("same target, same logger");

  const auto lines = lines_of(folder_ / "hub.log");
  ASSERT_EQ(lines.size(), 3u);
  const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\])");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_EQ(lines[0].substr(26), "[zuvo_hub_lib::shell][info] tray ready in 42 ms");
  EXPECT_EQ(lines[1].substr(26), "[zuvo_hub_lib::platform][warning] from the early logger");
  EXPECT_EQ(lines[2].substr(26), "[zuvo_hub_lib::shell][error] same target, same logger");
  EXPECT_EQ(shell.target(), "zuvo_hub_lib::shell");
}

TEST_F(HubLog, RotationKeepsTheThreeMostRecentFiles) {
  ASSERT_TRUE(init_hub_log(folder_, {.max_file_bytes = 4096}));
  Logger logger = for_module("zuvo_hub_lib::meetings");
  const std::string filler(100, 'x');
  for (int i = 0; i < 500; ++i) logger.info("line {:04} {}", i, filler);
  flush();

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
    EXPECT_LE(fs::file_size(entry.path()), 4096u) << names.back();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"hub.1.log", "hub.2.log", "hub.log"}));
  // The newest line is in the current file; the oldest lines are gone.
  EXPECT_NE(lines_of(folder_ / "hub.log").back().find("line 0499"), std::string::npos);
  for (const auto& name : names) {
    for (const auto& line : lines_of(folder_ / name)) EXPECT_EQ(line.find("line 0000"), std::string::npos);
  }
}

TEST_F(HubLog, ShutdownFlushesAndLaterLinesAreDropped) {
  ASSERT_TRUE(init_hub_log(folder_));
  Logger logger = for_module("zuvo_hub_lib::shell");
  logger.info("before");
  shutdown();
  logger.info("after");
  ASSERT_EQ(lines_of(folder_ / "hub.log").size(), 1u);

  const fs::path other = dir_.path() / "other";
  ASSERT_TRUE(init_hub_log(other));
  logger.info("moved");
  EXPECT_EQ(lines_of(folder_ / "hub.log").size(), 1u);
  ASSERT_EQ(lines_of(other / "hub.log").size(), 1u);
}

TEST_F(HubLog, AFolderThatCannotBeMadeFails) {
  std::ofstream(dir_.path() / "plain") << "x";
  auto st = init_hub_log(dir_.path() / "plain" / "logs");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "log_open_failed");
}

TEST_F(HubLog, LinesFromManyThreadsStayWhole) {
  ASSERT_TRUE(init_hub_log(folder_));
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        Logger logger = for_module("zuvo_hub_lib::t" + std::to_string(t));
        for (int i = 0; i < 200; ++i) logger.info("thread {} line {} end", t, i);
      });
    }
  }
  const auto lines = lines_of(folder_ / "hub.log");
  ASSERT_EQ(lines.size(), 800u);
  const std::regex whole(R"(^\[[^\]]+\]\[zuvo_hub_lib::t(\d)\]\[info\] thread \1 line \d+ end$)");
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
}  // namespace zuvo::base::log
