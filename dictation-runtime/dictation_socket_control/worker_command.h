#pragma once
// The realtime worker's commands and their queue: unbounded, first in first out, many senders,
// one receiver. The queue counts its senders; once every sender is gone and nothing waits, the
// receiver sees it closed (read as Stop). Once the receiver is gone every send fails and hands
// the command back. Thread-safe; the lock is held for one push or pop.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

#include "desktop/dictation_socket/capture_buffer.h"
#include "dictation-runtime/dictation_socket_control/control_batch.h"
#include "dictation-runtime/dictation_socket_control/take_record.h"

namespace zuvo::dictation_runtime {

namespace command {
struct RunBatch {
  EffectBatch batch;
};
// The take whose audio the session may read, with its spool.
struct SetTake {
  TakeRecord take;
  std::shared_ptr<desktop::dictation_socket::CaptureBuffer> spool;
};
struct Nudge {};
struct Stop {};
}  // namespace command

using WorkerCommand = std::variant<command::RunBatch, command::SetTake, command::Nudge, command::Stop>;

namespace detail {
struct CommandChannel;
}

class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<detail::CommandChannel> channel);
  CommandSender(const CommandSender& other);
  CommandSender(CommandSender&& other) noexcept;
  CommandSender& operator=(const CommandSender&) = delete;
  CommandSender& operator=(CommandSender&&) = delete;
  ~CommandSender();

  // Queues the command; hands it back when the receiver is gone (or this sender was released).
  std::expected<void, WorkerCommand> send(WorkerCommand command);
  // Gives up this sender early, as its destruction would.
  void release();

 private:
  std::shared_ptr<detail::CommandChannel> channel_;
};

struct Received {
  enum class Status : std::uint8_t { command, empty, closed } status = Status::empty;
  std::optional<WorkerCommand> command;
};

class CommandReceiver {
 public:
  explicit CommandReceiver(std::shared_ptr<detail::CommandChannel> channel);
  CommandReceiver(CommandReceiver&& other) noexcept = default;
  CommandReceiver& operator=(CommandReceiver&&) = delete;
  CommandReceiver(const CommandReceiver&) = delete;
  ~CommandReceiver();

  // The next command, waiting at most `wait` (none: until one comes or the queue closes).
  Received receive(std::optional<std::chrono::milliseconds> wait);
  // Closes the receiving side at once; later sends fail.
  void release();

 private:
  std::shared_ptr<detail::CommandChannel> channel_;
};

struct CommandQueue {
  CommandSender sender;
  CommandReceiver receiver;
};
CommandQueue make_command_queue();

}  // namespace zuvo::dictation_runtime
