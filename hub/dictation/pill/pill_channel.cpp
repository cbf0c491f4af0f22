#include "hub/dictation/pill/pill_channel.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/named_thread.h"

namespace zuvo::hub::dictation {
namespace {

struct Channel {
  std::mutex mu;
  std::condition_variable_any cv;
  std::deque<std::pair<std::optional<std::uint64_t>, PillState>> queue;
  bool closed = false;
};

struct PillThread {
  std::mutex mu;  // guards the two members; never held while the thread draws
  std::shared_ptr<Channel> channel;
  std::optional<base::NamedThread> thread;
};

PillThread& pill() {
  static PillThread p;
  return p;
}

void run(std::stop_token stop, shell::App app, std::shared_ptr<Channel> channel) {
  std::optional<std::uint64_t> last_take;
  for (;;) {
    std::pair<std::optional<std::uint64_t>, PillState> item;
    {
      std::unique_lock lock(channel->mu);
      // A stop request (the process ending) leaves what is queued undrawn.
      if (!channel->cv.wait(lock, stop, [&] { return channel->closed || !channel->queue.empty(); })) return;
      if (channel->queue.empty()) return;
      item = std::move(channel->queue.front());
      channel->queue.pop_front();
    }
    if (item.first) {
      if (last_take && *item.first < *last_take) continue;  // overtaken between check and send
      last_take = item.first;
    }
    // No pill window yet: the state is dropped, the next one redraws.
    (void)app.emit_to(kPillWindowLabel, std::string(kPillEvent), pill_state_value(item.second));
  }
}

}  // namespace

base::Status start_pill_threads(shell::App app) {
  std::lock_guard lock(pill().mu);
  if (pill().thread) return base::fail("pill_thread_running", "the pill thread already runs");
  auto channel = std::make_shared<Channel>();
  auto thread = base::NamedThread::spawn("zuvo-dictation-pill", [app, channel](std::stop_token stop) mutable { run(stop, app, channel); });
  if (!thread) return std::unexpected(thread.error());
  pill().channel = std::move(channel);
  pill().thread.emplace(std::move(*thread));
  return base::ok();
}

void stop_pill_threads() {
  std::shared_ptr<Channel> channel;
  std::optional<base::NamedThread> thread;
  {
    std::lock_guard lock(pill().mu);
    channel = std::exchange(pill().channel, nullptr);
    if (pill().thread) thread.emplace(std::move(*pill().thread));
    pill().thread.reset();
  }
  if (!channel) return;
  {
    std::lock_guard lock(channel->mu);
    channel->closed = true;
  }
  channel->cv.notify_all();
  if (thread) (void)thread->join();
}

bool pill_send(std::optional<std::uint64_t> take, PillState state) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(pill().mu);
    channel = pill().channel;
  }
  if (!channel) return false;
  {
    std::lock_guard lock(channel->mu);
    if (channel->closed) return false;
    channel->queue.emplace_back(take, std::move(state));
  }
  channel->cv.notify_one();
  return true;
}

}  // namespace zuvo::hub::dictation
