#include "hub/dictation/local_speech/stt_worker.h"

#include <array>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "base/utf.h"
#include "hub/dictation/local_speech/stt_worker_loop.h"
#include "hub/dictation/local_speech/stt_worker_reader.h"
#include "os/process/process_facts.h"

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;

static_assert(std::endian::native == std::endian::little, "samples are written in the wire's byte order");

constexpr std::size_t kErrorLineLimit = 1000;  // bytes of one kept error line
// How long a stopped worker's last error lines are waited for; the stream normally ends at once.
constexpr auto kErrorLinesWait = std::chrono::seconds(1);

void keep_error_line(WorkerErrorLines& errors, std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kErrorLineLimit) line = line.substr(0, kErrorLineLimit);
  std::string text = base::repair_utf8(line);
  std::lock_guard lock(errors.mu);
  errors.lines.push_back(std::move(text));
  while (errors.lines.size() > kWorkerErrorLinesKept) errors.lines.pop_front();
}

// Body of "zuvo-stt-worker-err".
void stt_worker_stderr_reader(std::unique_ptr<os::PipeReader> pipe, std::shared_ptr<WorkerErrorLines> errors) {
  std::string line;
  std::array<char, 4096> buffer{};
  for (;;) {
    const auto got = pipe->read(buffer);
    if (!got || *got == 0) break;
    std::string_view bytes(buffer.data(), *got);
    while (!bytes.empty()) {
      const auto end = bytes.find('\n');
      // A line longer than is kept only needs its beginning.
      if (line.size() < kErrorLineLimit) line.append(bytes.substr(0, std::min(end, kErrorLineLimit - line.size())));
      if (end == std::string_view::npos) break;
      keep_error_line(*errors, line);
      line.clear();
      bytes.remove_prefix(end + 1);
    }
  }
  if (!line.empty()) keep_error_line(*errors, line);
  {
    std::lock_guard lock(errors->mu);
    errors->ended = true;
  }
  errors->changed.notify_all();
}

// " (exit code: 3)", " (exit code: 0xc0000005)" for a code with its top bit set, " (signal: 9)".
std::string exit_status_text(const os::ChildExit& ended) {
  if (ended.code) {
    const auto code = static_cast<std::uint32_t>(*ended.code);
    return (code & 0x8000'0000u) != 0 ? fmt::format(" (exit code: 0x{:x})", code) : fmt::format(" (exit code: {})", code);
  }
  if (ended.signal) return fmt::format(" (signal: {})", *ended.signal);
  return {};
}

base::Error worker_stopped(SttWorker& worker) {
  worker.child().terminate();
  const auto ended = worker.child().exit_status();
  const std::string status = ended ? exit_status_text(*ended) : std::string();
  auto& errors = worker.errors();
  std::string joined;
  {
    std::unique_lock lock(errors.mu);
    errors.changed.wait_for(lock, kErrorLinesWait, [&] { return errors.ended; });
    for (const auto& line : errors.lines) {
      if (!joined.empty()) joined += " | ";
      joined += line;
    }
  }
  const std::string detail = joined.empty() ? std::string() : ": " + joined;
  return base::Error{"stt_worker_stopped", "the worker stopped" + status + detail};
}

}  // namespace

SttWorker::SttWorker(std::unique_ptr<os::ChildProcess> child, std::unique_ptr<os::PipeWriter> input,
                     ReplyReceiver replies, std::shared_ptr<WorkerErrorLines> errors, base::NamedThread out_thread,
                     base::NamedThread err_thread)
    : child_(std::move(child)),
      input_(std::move(input)),
      replies_(std::move(replies)),
      errors_(std::move(errors)),
      out_thread_(std::move(out_thread)),
      err_thread_(std::move(err_thread)) {}

SttWorker::~SttWorker() {
  // Ending the child ends both of its output streams, which ends the reader threads.
  input_->close();
  child_->terminate();
  (void)out_thread_.join();
  (void)err_thread_.join();
}

base::Result<std::unique_ptr<SttWorker>> stt_worker_spawn(const SttWorkerOptions& options) {
  std::filesystem::path program = options.program;
  if (program.empty()) {
    auto own = os::own_executable_path();
    if (!own) return std::unexpected(own.error());
    program = *own;
  }
  os::ChildOptions child_options;
  child_options.pipe_standard_streams = true;
  child_options.environment = {{kWorkerEngineVariable, options.engine_id}, {kWorkerAccelVariable, options.accelerator}};
  child_options.environment.insert(child_options.environment.end(), options.environment.begin(),
                                   options.environment.end());
  auto child = os::ChildProcess::start(program, {std::string(kSpeechWorkerArgument)}, child_options);
  if (!child) return std::unexpected(child.error());
  auto input = (*child)->take_standard_input();
  auto output = (*child)->take_standard_output();
  auto error = (*child)->take_standard_error();

  auto [sender, receiver] = make_reply_channel();
  auto out_thread = base::NamedThread::spawn(
      "zuvo-stt-worker-out", [pipe = std::move(output), sender = std::move(sender)]() mutable {
        stt_worker_stdout_reader(std::move(pipe), std::move(sender));
      });
  if (!out_thread) return std::unexpected(out_thread.error());  // the child ends with its handle
  auto errors = std::make_shared<WorkerErrorLines>();
  auto err_thread = base::NamedThread::spawn(
      "zuvo-stt-worker-err",
      [pipe = std::move(error), errors]() mutable { stt_worker_stderr_reader(std::move(pipe), std::move(errors)); });
  if (!err_thread) {
    (*child)->terminate();
    return std::unexpected(err_thread.error());
  }
  return std::make_unique<SttWorker>(std::move(*child), std::move(input), std::move(receiver), std::move(errors),
                                     std::move(*out_thread), std::move(*err_thread));
}

std::string stt_worker_request_bytes(Json request, std::span<const std::int16_t> samples) {
  request["samples"] = static_cast<std::uint64_t>(samples.size());
  std::string bytes = request.dump(-1, ' ', false, Json::error_handler_t::replace);
  bytes += '\n';
  const std::size_t at = bytes.size();
  bytes.resize(at + samples.size_bytes());
  if (!samples.empty()) std::memcpy(bytes.data() + at, samples.data(), samples.size_bytes());
  return bytes;
}

base::Result<SttEnvelope> stt_worker_call(SttWorker& worker, const Json& request, std::span<const std::int16_t> samples,
                                          std::chrono::nanoseconds timeout) {
  if (!worker.input().write_all(stt_worker_request_bytes(request, samples))) {
    return std::unexpected(worker_stopped(worker));
  }
  auto received = worker.replies().receive_for(timeout);
  if (auto* reply = std::get_if<std::string>(&received)) return stt_envelope_parse(*reply);
  if (std::holds_alternative<ReplyTimedOut>(received)) {
    // A worker that did not answer is never used again.
    worker.child().terminate();
    return base::fail("stt_no_answer",
                      fmt::format("no answer in {} s", std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
  }
  return std::unexpected(worker_stopped(worker));
}

}  // namespace zuvo::hub::dictation::local_speech
