#include "hub/platform/stage_log/stage_log.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "base/named_thread.h"

namespace zuvo::hub::platform {
namespace {

using FlushReply = std::shared_ptr<std::promise<void>>;
using Message = std::variant<std::string, FlushReply>;

// An unbounded queue whose one sending end closes it when dropped.
struct Channel {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Message> messages;
  bool closed = false;

  void push(Message m) {
    {
      std::lock_guard lock(mu);
      messages.push_back(std::move(m));
    }
    cv.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mu);
      closed = true;
    }
    cv.notify_one();
  }
  std::optional<Message> pop() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return closed || !messages.empty(); });
    if (messages.empty()) return std::nullopt;
    Message m = std::move(messages.front());
    messages.pop_front();
    return m;
  }
};

struct Sender {
  std::shared_ptr<Channel> channel;
  ~Sender() {
    if (channel) channel->close();
  }
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

void writer_loop(FileHandle file, std::shared_ptr<Channel> channel) {
  while (auto message = channel->pop()) {
    if (auto* line = std::get_if<std::string>(&*message)) {
      // Unbuffered: fwrite hands the whole line to the system and retries short writes.
      if (std::fwrite(line->data(), 1, line->size(), file.get()) != line->size()) {
        std::clearerr(file.get());
      }
    } else {
      std::get<FlushReply>(*message)->set_value();
    }
  }
}

// The first lock: the sending end of the open writer.
std::mutex& sender_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::unique_ptr<Sender>& sender_slot() {
  static auto* slot = new std::unique_ptr<Sender>;
  return *slot;
}
// The second lock: the open file's path.
std::mutex& path_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::optional<std::filesystem::path>& path_slot() {
  static auto* slot = new std::optional<std::filesystem::path>;
  return *slot;
}
// Writer threads run detached: they end when their sender is replaced.
std::mutex& writers_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::vector<base::NamedThread>& writers() {
  static auto* v = new std::vector<base::NamedThread>;
  return *v;
}

std::mutex& sink_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::shared_ptr<const DeveloperStageSink>& sink_slot() {
  static auto* slot = new std::shared_ptr<const DeveloperStageSink>;
  return *slot;
}

double seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (ns < 0) return 0.0;
  return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

std::int64_t saturating_ms(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ms = seconds * 1000.0;
  if (ms >= 9.2233720368547758e18) return INT64_MAX;
  if (ms <= 0) return 0;
  return static_cast<std::int64_t>(ms);
}

}  // namespace

std::string format_stage_line(double seconds, std::string_view stage, std::string_view detail,
                              std::optional<std::uint64_t> duration_ms) {
  if (!(seconds > 0.0)) seconds = 0.0;  // before 1970, or not a number
  std::string line = fmt::format("{:.3f}  {}", seconds, stage);
  if (!detail.empty()) {
    line += "  ";
    line += detail;
  }
  if (duration_ms) line += fmt::format("  ({}ms)", *duration_ms);
  line += '\n';
  return line;
}

base::Status stage_log_open(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::fail("io_error", "stage log folder " + folder.string() + ": " + ec.message());
  const auto path = folder / kStageLogFileName;
  FileHandle file(std::fopen(path.c_str(), "ab"));
  if (!file) {
    return base::fail("io_error", "stage log " + path.string() + ": " +
                                      std::generic_category().message(errno));
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);

  auto channel = std::make_shared<Channel>();
  auto thread = base::NamedThread::spawn(
      "zuvo-stage-log",
      [f = std::move(file), channel]() mutable { writer_loop(std::move(f), std::move(channel)); });
  if (!thread) return std::unexpected(thread.error());
  {
    std::lock_guard lock(writers_mu());
    writers().push_back(std::move(*thread));
  }

  auto sender = std::make_unique<Sender>();
  sender->channel = channel;
  {
    std::lock_guard lock(sender_mu());
    std::swap(sender_slot(), sender);
  }
  sender.reset();  // the earlier writer drains its queue and ends
  {
    std::lock_guard lock(path_mu());
    path_slot() = path;
  }
  return base::ok();
}

void stage_log_write(std::string_view stage, std::string_view detail,
                     std::optional<std::uint64_t> duration_ms) {
  const double seconds = seconds_now();
  std::string line = format_stage_line(seconds, stage, detail, duration_ms);
  {
    std::lock_guard lock(sender_mu());
    if (auto& sender = sender_slot()) sender->channel->push(std::move(line));
  }
  std::shared_ptr<const DeveloperStageSink> sink;
  {
    std::lock_guard lock(sink_mu());
    sink = sink_slot();
  }
  if (sink && *sink) (*sink)(saturating_ms(seconds), stage, detail, duration_ms);
}

void stage_log_flush(std::chrono::milliseconds timeout) {
  auto reply = std::make_shared<std::promise<void>>();
  auto done = reply->get_future();
  bool queued = false;
  {
    std::lock_guard lock(sender_mu());
    if (auto& sender = sender_slot()) {
      sender->channel->push(std::move(reply));
      queued = true;
    }
  }
  if (queued) done.wait_for(timeout);
}

std::optional<std::filesystem::path> stage_log_path() {
  std::lock_guard lock(path_mu());
  return path_slot();
}

void stage_log_set_developer_sink(DeveloperStageSink sink) {
  auto next = sink ? std::make_shared<const DeveloperStageSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mu());
  sink_slot() = std::move(next);
}

}  // namespace zuvo::hub::platform
