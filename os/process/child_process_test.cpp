#include "os/process/child_process.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "os/process/memory_facts.h"
#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

ChildExit wait_exit(ChildProcess& child) {
  for (;;) {
    if (auto done = child.exit_status()) return *done;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(ChildProcess, PassesEnvironmentAndFolderButNotToTheCommandLine) {
  TempDir dir;
  auto child = ChildProcess::start(
      "/bin/sh", {"-c", "printf %s \"$ZUVO_CHILD_SECRET\" > got; pwd > where; exit 3"},
      {.working_folder = dir.path(), .environment = {{"ZUVO_CHILD_SECRET", "s3cret"}}});
  ASSERT_TRUE(child.has_value()) << child.error().message;
  const ChildExit ended = wait_exit(**child);
  EXPECT_EQ(ended.code, 3);
  EXPECT_EQ(ended.describe(), "exit code 3");
  EXPECT_EQ(read_all(dir.path() / "got"), "s3cret");
  std::string where = read_all(dir.path() / "where");
  if (!where.empty() && where.back() == '\n') where.pop_back();
  EXPECT_EQ(fs::path(where), fs::canonical(dir.path()));
}

TEST(ChildProcess, TerminateEndsARunningChild) {
  auto child = ChildProcess::start("/bin/sleep", {"30"}, {.below_normal_priority = true});
  ASSERT_TRUE(child.has_value());
  EXPECT_FALSE((*child)->exit_status().has_value());
  (*child)->terminate();
  auto ended = (*child)->exit_status();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->signal, 9);
  (*child)->terminate();  // a second time is harmless
}

TEST(ChildProcess, MissingProgramIsNotFound) {
  auto child = ChildProcess::start("/nonexistent/program", {});
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().code, "not_found");
}

TEST(MemoryFacts, ThisMachineHasSomeMemory) {
  const auto bytes = total_physical_memory_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_GT(*bytes, 64u << 20);
}

}  // namespace
}  // namespace zuvo::os
