#pragma once
// A child program that we start, watch and end ourselves (a local server, say): no window, no
// descriptors of ours, no standard streams unless piped to us, optionally at a lower priority.
// Extra environment entries reach only the child; use them, never arguments, for secrets, since
// any user can read a process's arguments while only its owner can read its environment.
//
// Every call is thread-safe. The destructor ends a child that still runs and reaps it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "os/process/pipe.h"

namespace zuvo::os {

struct ChildOptions {
  std::filesystem::path working_folder{};                         // empty: ours
  std::vector<std::pair<std::string, std::string>> environment{};  // added to ours, replacing same names
  bool below_normal_priority = false;
  bool pipe_standard_streams = false;  // the child's input, output and error become pipes to us
};

// How a child ended: its exit code, or the signal that ended it.
struct ChildExit {
  std::optional<int> code;
  std::optional<int> signal;
  std::string describe() const;  // "exit code 3", "signal 9"
};

class ChildProcess {
 public:
  // Starts `program` (a path) with `args`. Fails with "not_found" when it is not an executable
  // file, "spawn_failed" when it cannot be started.
  static base::Result<std::unique_ptr<ChildProcess>> start(const std::filesystem::path& program,
                                                           const std::vector<std::string>& args,
                                                           const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int id() const { return pid_; }
  // How the child ended, without waiting; none while it runs (or when the query fails).
  std::optional<ChildExit> exit_status();
  // Ends the child at once (as TerminateProcess does) and reaps it; no-op once it has ended.
  void terminate();

  // Our ends of the piped standard streams, each handed out once; null without
  // pipe_standard_streams or when already taken.
  std::unique_ptr<PipeWriter> take_standard_input();
  std::unique_ptr<PipeReader> take_standard_output();
  std::unique_ptr<PipeReader> take_standard_error();

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  std::mutex mu_;
  int pid_;
  std::optional<ChildExit> ended_;
  std::unique_ptr<PipeWriter> input_;
  std::unique_ptr<PipeReader> output_;
  std::unique_ptr<PipeReader> error_;
};

}  // namespace zuvo::os
