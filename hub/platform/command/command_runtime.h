#pragma once
// The asynchronous runtime that command bodies run on: a task pool of named
// threads "zuvo-command-N" and a separate pool "zuvo-blocking-N" for work that
// waits (files, locks, the network, other threads). Made on first use and kept
// for the life of the process. Thread-safe.

#include <functional>

namespace zuvo::hub::platform {

using CommandJob = std::move_only_function<void()>;

// Starts `task` on the task pool without keeping a handle to it.
void spawn_command_task(CommandJob task);

// Runs `job` on the blocking pool. A job that leaves a fault unhandled ends
// the process: callers catch their own faults.
void post_blocking_job(CommandJob job);

}  // namespace zuvo::hub::platform
