#pragma once
// The hub's side of the speech worker: the child process started from the hub's own executable
// with --zuvo-stt-worker, its reply channel fed by the thread "zuvo-stt-worker-out", and its
// recent standard-error lines kept by the thread "zuvo-stt-worker-err".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/local_speech/reply_channel.h"
#include "hub/dictation/local_speech/stt_envelope.h"
#include "os/process/child_process.h"

namespace zuvo::hub::dictation::local_speech {

inline constexpr std::string_view kSpeechWorkerArgument = "--zuvo-stt-worker";
inline constexpr std::size_t kWorkerErrorLinesKept = 16;

struct SttWorkerOptions {
  std::filesystem::path program;  // empty: this program's own executable
  std::string accelerator = "auto";
  std::string engine_id = "transcribe.cpp";
  // Added to the worker's environment (the library's folder, say); never secrets on arguments.
  std::vector<std::pair<std::string, std::string>> environment;
};

// The worker's recent standard-error lines, oldest first, and whether its error stream ended.
struct WorkerErrorLines {
  std::mutex mu;  // guards lines and ended
  std::condition_variable changed;
  std::deque<std::string> lines;
  bool ended = false;
};

// A running worker. Destroying it ends the child and joins its reader threads.
class SttWorker {
 public:
  SttWorker(std::unique_ptr<os::ChildProcess> child, std::unique_ptr<os::PipeWriter> input, ReplyReceiver replies,
            std::shared_ptr<WorkerErrorLines> errors, base::NamedThread out_thread, base::NamedThread err_thread);
  ~SttWorker();
  SttWorker(const SttWorker&) = delete;
  SttWorker& operator=(const SttWorker&) = delete;

  os::ChildProcess& child() { return *child_; }
  os::PipeWriter& input() { return *input_; }
  ReplyReceiver& replies() { return replies_; }
  WorkerErrorLines& errors() { return *errors_; }

 private:
  std::unique_ptr<os::ChildProcess> child_;
  std::unique_ptr<os::PipeWriter> input_;
  ReplyReceiver replies_;
  std::shared_ptr<WorkerErrorLines> errors_;
  base::NamedThread out_thread_;
  base::NamedThread err_thread_;
};

// Starts the worker child with its standard streams piped and the two reader threads. Fails
// with the child's start error ("not_found", "spawn_failed") or "thread_start_failed".
base::Result<std::unique_ptr<SttWorker>> stt_worker_spawn(const SttWorkerOptions& options);

// The wire bytes of one request: `request` as compact JSON with sorted members and "samples"
// set to the number of samples, a line feed, then the samples in little-endian byte order.
std::string stt_worker_request_bytes(nlohmann::json request, std::span<const std::int16_t> samples);

// One exchange with a running worker: writes the request and waits up to `timeout` for the
// reply, answered as its envelope. Fails with "stt_no_answer" ("no answer in {} s", the worker
// then ended so it is never reused) or "stt_worker_stopped" ("the worker stopped", the way it
// ended in parentheses and ": " with its last error lines joined by " | "). One exchange at a
// time per worker; blocks the calling thread.
base::Result<SttEnvelope> stt_worker_call(SttWorker& worker, const nlohmann::json& request,
                                          std::span<const std::int16_t> samples, std::chrono::nanoseconds timeout);

}  // namespace zuvo::hub::dictation::local_speech
