#pragma once
// Test support: runs this test program again as a child process that does one job, so tests can
// use a second real process (or kill one) without platform calls. Header-only, tests only.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zuvo::base::test_child {

// Define one at namespace scope in a test file. When this program was started by run() for `job`,
// the constructor runs `fn(arg)` before main and ends the process with its result.
struct Job {
  Job(const char* job, int (*fn)(const std::string& arg)) {
    const char* want = std::getenv("ZUVO_TEST_CHILD_JOB");
    if (want == nullptr || std::string(want) != job) return;
    const char* arg = std::getenv("ZUVO_TEST_CHILD_ARG");
    std::_Exit(fn(arg ? arg : ""));
  }
};

// Runs the child for `job` and waits for it to end. `arg` must not contain a single quote.
inline int run(const std::string& job, const std::string& arg) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string command =
      "exec env ZUVO_TEST_CHILD_JOB='" + job + "' ZUVO_TEST_CHILD_ARG='" + arg + "' '" + self.string() + "'";
  return std::system(command.c_str());
}

}  // namespace zuvo::base::test_child
