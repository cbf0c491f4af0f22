#pragma once
// The capture ring: a fixed-size byte queue of framed records between one producer thread and
// one consumer thread, without a lock between them. A record is a 16-byte header (kind, payload
// length, a 64-bit value) followed by its payload; either may wrap at the buffer's end. A full
// ring refuses the newest record and never overwrites unread bytes.
//
// Thread-safety: ring_push from one producer at a time and ring_pop from one consumer at a time
// may run concurrently. Several producers must serialise their pushes themselves. Neither call
// allocates (beyond growing the caller's payload buffer) or locks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zuvo::core::meetings::recording {

inline constexpr std::size_t kRingHeaderBytes = 16;
// Ten seconds of 16 kHz 16-bit mono audio: the size of every track and hand-off ring.
inline constexpr std::size_t kCaptureRingBytes = 320000;

enum class RecordKind : std::uint8_t {
  audio = 1,   // payload: 16-bit LE mono samples at 16 kHz; value: first sample's position in ms
  flush = 2,   // no payload; value 0
  finish = 3,  // payload: a UTF-8 path, possibly empty; value 0
  gap = 4,     // no payload; value 0
};

struct PoppedRecord {
  RecordKind kind = RecordKind::audio;
  std::uint64_t value = 0;

  friend bool operator==(const PoppedRecord&, const PoppedRecord&) = default;
};

class CaptureRing {
 public:
  // Prefer ring_create, which shares the ring between its two holders.
  explicit CaptureRing(std::size_t capacity);
  CaptureRing(const CaptureRing&) = delete;
  CaptureRing& operator=(const CaptureRing&) = delete;

  std::size_t capacity() const { return capacity_; }

 private:
  friend bool ring_push(CaptureRing& ring, RecordKind kind, std::span<const std::byte> payload,
                        std::uint64_t value);
  friend std::optional<PoppedRecord> ring_pop(CaptureRing& ring, std::vector<std::byte>& payload);
  friend struct CaptureRingTestAccess;

  void copy_in(std::uint64_t pos, const std::byte* from, std::size_t size);
  void copy_out(std::uint64_t pos, std::byte* to, std::size_t size) const;

  std::size_t capacity_;
  std::unique_ptr<std::byte[]> buffer_;
  // Totals that only grow; each side writes its own and reads the other's.
  alignas(64) std::atomic<std::uint64_t> read_pos_{0};
  alignas(64) std::atomic<std::uint64_t> write_pos_{0};
};

// A zeroed ring of max(capacity, 16) bytes, shared by its producer and consumer (copy the
// pointer to hand it over). Running out of memory ends the process.
std::shared_ptr<CaptureRing> ring_create(std::size_t capacity);

// Appends one record when the payload is shorter than 2^32 bytes and the free bytes hold the
// payload plus its header; answers true. Otherwise answers false and leaves the ring unchanged.
bool ring_push(CaptureRing& ring, RecordKind kind, std::span<const std::byte> payload,
               std::uint64_t value);

// When a whole record of a known kind (1 to 4) is readable, replaces `payload`'s contents with
// its payload, consumes it and answers its kind and value. Otherwise answers nothing and
// consumes nothing. Reuse one `payload` buffer: it only grows.
std::optional<PoppedRecord> ring_pop(CaptureRing& ring, std::vector<std::byte>& payload);

}  // namespace zuvo::core::meetings::recording
