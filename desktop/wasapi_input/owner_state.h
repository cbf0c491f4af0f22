#pragma once
// Inside the capture owner: the shared capture record, segment records and the commands other
// threads queue for the owner thread. Lock order where two are held: a segment's request lock,
// then the capture lock. No lock is held while the device or the consumer is called.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "desktop/wasapi_input/owner.h"

namespace zuvo::desktop::wasapi_input {

// The one answer to a Prepare. The owner's side drops it unanswered only when it goes away.
class PrepareReply {
 public:
  void send(CaptureResult<PreparedCapture> result);
  void drop();
  // The answer, or UnconfirmedTimeout when none came in time or it was dropped.
  CaptureResult<PreparedCapture> wait(Timeout timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<CaptureResult<PreparedCapture>> result_;
  bool dropped_ = false;
};

struct SegmentRecord {
  std::mutex result_mu;
  std::condition_variable result_cv;
  std::optional<SegmentSummary> result;

  std::mutex request_mu;  // the end asked by callers so far
  std::optional<SegmentEnd> request;
  std::uint64_t request_boundary = 0;
};

// The owner's end of a PrepareReply: answers it once; going away unanswered drops it.
class PrepareSender {
 public:
  explicit PrepareSender(std::shared_ptr<PrepareReply> reply) : reply_(std::move(reply)) {}
  PrepareSender(PrepareSender&&) noexcept = default;
  PrepareSender& operator=(PrepareSender&& other) noexcept {
    if (this != &other) {
      if (reply_) reply_->drop();
      reply_ = std::move(other.reply_);
    }
    return *this;
  }
  ~PrepareSender() {
    if (reply_) reply_->drop();
  }
  void send(CaptureResult<PreparedCapture> result) {
    if (!reply_) return;
    reply_->send(std::move(result));
    reply_.reset();
  }

 private:
  std::shared_ptr<PrepareReply> reply_;
};

struct PrepareCommand {
  PrepareSender reply;
};
struct StartCommand {};
struct BeginSegmentCommand {
  std::shared_ptr<SegmentRecord> record;
  std::uint64_t generation = 0;
};
struct EndSegmentCommand {
  SegmentEnd kind = SegmentEnd::abort;
  std::uint64_t boundary_ns = 0;
  std::uint64_t generation = 0;
};
struct CloseCommand {};

using OwnerCommand =
    std::variant<PrepareCommand, StartCommand, BeginSegmentCommand, EndSegmentCommand, CloseCommand>;

struct CaptureHandle {
  CaptureHandle(std::shared_ptr<CaptureControl> c, std::uint64_t i, std::uint64_t k)
      : control(std::move(c)), id(i), key(k) {}

  const std::shared_ptr<CaptureControl> control;
  const std::uint64_t id;
  const std::uint64_t key;

  std::mutex mu;  // the capture lock: everything below
  std::condition_variable cv;
  std::optional<std::uint64_t> pending_segment;
  std::deque<OwnerCommand> commands;
  std::optional<PreparedCapture> prepared;
  CaptureState state;
  std::uint64_t last_generation = 0;
  bool closing = false;
  bool start_permitted = false;
  bool start_cancelled = false;
  bool callback_faulted = false;
  bool failed = false;
};

// Identifier of the capture whose consumer callback runs on this thread, 0 when none.
std::uint64_t current_callback_capture();

// Removes a capture from the process-wide registry.
void unregister_capture(std::uint64_t id);

}  // namespace zuvo::desktop::wasapi_input
