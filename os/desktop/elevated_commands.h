#pragma once
// Running a command with administrator rights after the user agreed to it on
// the system's consent prompt. Thread-safe; a call blocks its caller for up to
// the wait it is given.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::os {

// The exit code a process reports while it is still running.
inline constexpr std::uint32_t kStillActive = 259;

class ElevatedCommands {
 public:
  virtual ~ElevatedCommands() = default;

  // Starts `file` hidden with `parameters`, elevated, and waits at most `wait`
  // for it to end. Answers its exit code (kStillActive when it still runs);
  // none when it could not start, the user declining the prompt included.
  virtual std::optional<std::uint32_t> run_elevated(std::string_view file, std::string_view parameters,
                                                    std::chrono::milliseconds wait) = 0;
};

}  // namespace zuvo::os
