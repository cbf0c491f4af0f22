#pragma once
// One take's queue of frames for its realtime line: the start text, audio pieces joined into
// frames of at most 32,768 bytes, and the stop text, with the line's limits on waiting and
// unacknowledged audio. Thread-safe: the control queues, the session loop takes frames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::dictation_socket {

inline constexpr std::size_t kMaxOutboxItems = 512;
inline constexpr std::size_t kMaxOutboxBytes = 524288;

// Frame kinds on the line: the start text, audio, the stop text.
enum class FrameKind : std::uint8_t { start = 0, audio = 1, stop = 2 };

struct OutboxFrame {
  FrameKind kind = FrameKind::start;
  std::string data;
};

class TakeOutbox {
 public:
  explicit TakeOutbox(std::string take_id);
  ~TakeOutbox();
  TakeOutbox(const TakeOutbox&) = delete;
  TakeOutbox& operator=(const TakeOutbox&) = delete;

  // Once per take: a 1 to 131,072-byte JSON object whose `type` is "start" and whose `takeId`
  // is this take's. False when refused.
  bool queue_start(std::string text);
  // Audio after the start and before the stop. An empty piece is accepted and dropped; a piece
  // larger than a frame is cut into frames. A piece over the
  // limits overflows the outbox (everything waiting is dropped, nothing more queued).
  bool queue_audio(std::string_view bytes);
  // Once, after the start; a refusal for the limits overflows the outbox.
  bool queue_stop();

  // The next frame in order, or none when the queue is empty or the next audio frame would
  // take the unacknowledged audio over 524,288 bytes.
  std::optional<OutboxFrame> next_frame();
  // The service acknowledged `bytes` of the sent audio.
  void acknowledge_audio(std::uint64_t bytes);

  bool overflowed() const;
  std::size_t waiting_items() const;
  std::uint64_t waiting_audio_bytes() const;
  std::uint64_t unacknowledged_audio_bytes() const;
  std::uint64_t total_audio_sent() const;
  // SHA-256 of all audio taken for sending so far.
  std::array<std::uint8_t, 32> audio_digest() const;

 private:
  struct Digest;
  bool overflow_locked();

  const std::string take_id_;
  mutable std::mutex mu_;
  std::deque<OutboxFrame> items_;
  bool started_ = false;
  bool stopped_ = false;
  bool overflowed_ = false;
  std::uint64_t waiting_audio_ = 0;
  std::uint64_t unacknowledged_ = 0;
  std::uint64_t total_sent_ = 0;
  std::unique_ptr<Digest> digest_;
};

}  // namespace zuvo::desktop::dictation_socket
