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

std::string read_to_end(PipeReader& reader) {
  std::string out;
  char buffer[256];
  for (;;) {
    auto got = reader.read(buffer);
    if (!got || *got == 0) return out;
    out.append(buffer, *got);
  }
}

TEST(ChildProcess, PipedStreamsCarryBytesBothWaysAndEndWithTheChild) {
  auto child = ChildProcess::start("/bin/sh", {"-c", "cat; printf 'warn\\n' >&2; exit 4"},
                                   {.pipe_standard_streams = true});
  ASSERT_TRUE(child.has_value()) << child.error().message;
  auto input = (*child)->take_standard_input();
  auto output = (*child)->take_standard_output();
  auto error = (*child)->take_standard_error();
  ASSERT_TRUE(input && output && error);
  EXPECT_EQ((*child)->take_standard_output(), nullptr);  // handed out once

  std::string sent(100000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::thread writer([&] {
    EXPECT_TRUE(input->write_all(sent));
    input->close();  // cat sees the end of its input
  });
  EXPECT_EQ(read_to_end(*output), sent);
  writer.join();
  EXPECT_EQ(read_to_end(*error), "warn\n");
  EXPECT_EQ(wait_exit(**child).code, 4);
  EXPECT_EQ(input->write_all("late").error().code, "closed");
}

TEST(ChildProcess, WritingToAChildThatIsGoneIsAnErrorNotASignal) {
  auto child = ChildProcess::start("/bin/true", {}, {.pipe_standard_streams = true});
  ASSERT_TRUE(child.has_value());
  auto input = (*child)->take_standard_input();
  wait_exit(**child);
  EXPECT_EQ(input->write_all(std::string(1 << 20, 'x')).error().code, "closed");
}

TEST(ChildProcess, UnpipedChildHasNoStreamsToHandOut) {
  auto child = ChildProcess::start("/bin/true", {});
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ((*child)->take_standard_input(), nullptr);
  EXPECT_EQ((*child)->take_standard_error(), nullptr);
}

TEST(Pipe, ReaderSeesTheEndWhenTheWriterGoes) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.has_value());
  ASSERT_TRUE(pipe->writer->write_all("abc"));
  pipe->writer.reset();
  EXPECT_EQ(read_to_end(*pipe->reader), "abc");
  auto again = make_pipe();
  ASSERT_TRUE(again.has_value());
  again->reader.reset();
  EXPECT_EQ(again->writer->write_all("x").error().code, "closed");
}

TEST(MemoryFacts, ThisMachineHasSomeMemory) {
  const auto bytes = total_physical_memory_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_GT(*bytes, 64u << 20);
}

}  // namespace
}  // namespace zuvo::os
