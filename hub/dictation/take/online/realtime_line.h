#pragma once
// The take side's doorway to realtime lines: open one for a take or as the standby line, and
// close one without making the take thread wait. Called on the take thread; nothing is logged
// here (callers log).

#include <memory>
#include <optional>
#include <string>

#include "desktop/dictation_socket/dictation_runtime.h"
#include "hub/dictation/take/online/sign_in_binding.h"

namespace zuvo::hub::dictation::take::online {

namespace socket = desktop::dictation_socket;

struct RealtimeLineRequest {
  SignInBinding binding;
  std::string origin;
  std::string address;
  std::shared_ptr<socket::TokenCell> token;
  socket::LineCallback callback;
  bool standby = false;
  std::optional<std::string> build_channel;  // the hub's channel; none when it does not parse
};

// open_realtime_line: a session on `executor`, the socket client, then its waiting thread with a
// 10 s limit. Answers the connection or the display text of the failure ("no connection thread
// (...)" when the thread cannot start).
std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> open_realtime_line(
    socket::DictationRuntime& runtime, socket::TakeExecutor& executor, RealtimeLineRequest request);

// close_realtime_line: closes the line within 3 s on a detached "zuvo-realtime-close" thread;
// when that thread cannot start the line is released here at once. Never waits.
void close_realtime_line(std::unique_ptr<socket::RealtimeConnection> line);

}  // namespace zuvo::hub::dictation::take::online
