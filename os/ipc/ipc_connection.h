#pragma once
// One connected local socket carrying newline-framed text: one request or reply
// per line. A line never holds a line feed; a carriage return before the line
// feed stays in the line.
//
// Thread-safety: one reader and one writer may work at the same time; shutdown()
// may be called from any thread to end a blocked read or write. Move-only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::os {

// The largest request or reply line of the local channels (4 MiB).
inline constexpr std::size_t kIpcMaxLine = 4'194'304;
inline constexpr std::chrono::milliseconds kIpcNoTimeout = std::chrono::milliseconds::max();

class IpcConnection {
 public:
  IpcConnection() = default;
  // Takes ownership of a connected stream socket; `peer_uid` and `peer_pid`
  // are what SO_PEERCRED reported for the other end.
  IpcConnection(int fd, std::uint32_t peer_uid, std::int32_t peer_pid);
  ~IpcConnection();
  IpcConnection(IpcConnection&& other) noexcept;
  IpcConnection& operator=(IpcConnection&& other) noexcept;
  IpcConnection(const IpcConnection&) = delete;
  IpcConnection& operator=(const IpcConnection&) = delete;

  // Reads the next line without its line feed. A line longer than `max_bytes`
  // fails "line_too_long" without holding more than about that much; the
  // connection is then out of step and should be closed. Other errors:
  // "end_of_input" (peer closed; a partial line is dropped), "timeout",
  // "io_error", "closed".
  base::Result<std::string> read_line(std::size_t max_bytes = kIpcMaxLine,
                                      std::chrono::milliseconds timeout = kIpcNoTimeout);

  // Writes `line` and a line feed. Errors: "invalid_line" (holds a line feed),
  // "timeout", "io_error" (peer gone), "closed".
  base::Status write_line(std::string_view line,
                          std::chrono::milliseconds timeout = kIpcNoTimeout);

  // Ends the connection for both directions; blocked calls return.
  void shutdown();
  void close();
  bool is_open() const { return fd_ >= 0; }

  std::uint32_t peer_uid() const { return peer_uid_; }
  std::int32_t peer_pid() const { return peer_pid_; }

 private:
  int fd_ = -1;
  std::uint32_t peer_uid_ = 0;
  std::int32_t peer_pid_ = 0;
  std::string pending_;  // bytes read past the last line feed
};

}  // namespace zuvo::os
