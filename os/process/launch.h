#pragma once
// Starting other programs. Arguments always travel as a list straight to the program; nothing
// goes through a shell.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace zuvo::os {

// The program to run: a name with a "/" is taken as it is, a bare name is looked up in PATH.
// None when no executable file is found.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Starts `program` with `args` detached from this process: its own session, standard input and
// output on /dev/null, no descriptors of ours, and never a child left for us to reap. Fails with
// "not_found" when the program cannot be found, "spawn_failed" when it cannot be started.
base::Status spawn_detached(const std::string& program, const std::vector<std::string>& args);

// Starts this program's own executable again, detached, with `args`.
base::Status relaunch(const std::vector<std::string>& args);

struct RunOutput {
  int exit_code = 0;  // the exit status; 128 + the signal number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` with `args` in a process group of its own, no window and no input, and waits at
// most `timeout` for it to end and close its output. On time-out the whole group is killed and
// the call fails with "timeout". Output beyond `max_output` bytes a stream is dropped.
base::Result<RunOutput> run_hidden(const std::string& program, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout, std::size_t max_output = 1 << 20);

}  // namespace zuvo::os
