#include "dictation-runtime/dictation_socket_control/worker_command.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace zuvo::dictation_runtime {
namespace detail {

struct CommandChannel {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<WorkerCommand> queue;
  std::uint64_t senders = 0;
  bool receiver_gone = false;
};

}  // namespace detail

CommandSender::CommandSender(std::shared_ptr<detail::CommandChannel> channel) : channel_(std::move(channel)) {
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

CommandSender::CommandSender(const CommandSender& other) : channel_(other.channel_) {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

CommandSender::CommandSender(CommandSender&& other) noexcept : channel_(std::move(other.channel_)) {}

CommandSender::~CommandSender() { release(); }

void CommandSender::release() {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    --channel_->senders;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

std::expected<void, WorkerCommand> CommandSender::send(WorkerCommand command) {
  if (!channel_) return std::unexpected(std::move(command));
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->receiver_gone) return std::unexpected(std::move(command));
    channel_->queue.push_back(std::move(command));
  }
  channel_->changed.notify_all();
  return {};
}

CommandReceiver::CommandReceiver(std::shared_ptr<detail::CommandChannel> channel) : channel_(std::move(channel)) {}

CommandReceiver::~CommandReceiver() { release(); }

void CommandReceiver::release() {
  if (!channel_) return;
  std::deque<WorkerCommand> dropped;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->receiver_gone = true;
    dropped.swap(channel_->queue);
  }
  channel_.reset();
}

Received CommandReceiver::receive(std::optional<std::chrono::milliseconds> wait) {
  if (!channel_) return {Received::Status::closed, std::nullopt};
  std::unique_lock lock(channel_->mutex);
  const auto ready = [&] { return !channel_->queue.empty() || channel_->senders == 0; };
  if (wait) channel_->changed.wait_for(lock, *wait, ready);
  else channel_->changed.wait(lock, ready);
  if (!channel_->queue.empty()) {
    Received out{Received::Status::command, std::move(channel_->queue.front())};
    channel_->queue.pop_front();
    return out;
  }
  return {channel_->senders == 0 ? Received::Status::closed : Received::Status::empty, std::nullopt};
}

CommandQueue make_command_queue() {
  auto channel = std::make_shared<detail::CommandChannel>();
  return CommandQueue{CommandSender(channel), CommandReceiver(channel)};
}

}  // namespace zuvo::dictation_runtime
