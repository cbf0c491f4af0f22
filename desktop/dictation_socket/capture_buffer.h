#pragma once
// A take's shared capture buffer: 16-bit mono samples at 16 kHz as little-endian bytes. The
// microphone side writes, the take's realtime line streams from it, and the take closes it at
// its seal. Thread-safe; every call takes the buffer's lock briefly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::desktop::dictation_socket {

class CaptureBuffer {
 public:
  // Appends bytes; ignored once the buffer was taken. False when ignored.
  bool write(std::string_view bytes);
  // Marks the recording as having lost audio; close() then reports it not whole.
  void mark_incomplete();

  std::size_t byte_length() const;     // capture_byte_length
  std::vector<std::int16_t> samples() const;  // capture_samples; a trailing odd byte is dropped
  // At most `max` bytes from `offset` on (empty at or past the end).
  std::string bytes_from(std::size_t offset, std::size_t max) const;
  bool taken() const;
  // read_window: a copy of the bytes [offset, offset + length), or nothing when the range runs
  // past the end or overflows. An empty range gives an empty copy.
  std::optional<std::string> read_window(std::size_t offset, std::size_t length) const;

  struct Closed {
    std::size_t length = 0;
    bool whole = true;
  };
  // close_capture_buffer: no more writes; the length and whether nothing was lost.
  Closed close();

 private:
  mutable std::mutex mu_;
  std::string bytes_;
  bool taken_ = false;
  bool incomplete_ = false;
};

std::shared_ptr<CaptureBuffer> new_shared_capture();

}  // namespace zuvo::desktop::dictation_socket
