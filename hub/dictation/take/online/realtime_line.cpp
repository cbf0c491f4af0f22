#include "hub/dictation/take/online/realtime_line.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "base/named_thread.h"

namespace zuvo::hub::dictation::take::online {

using namespace std::chrono_literals;

std::expected<std::unique_ptr<socket::RealtimeConnection>, std::string> open_realtime_line(
    socket::DictationRuntime& runtime, socket::TakeExecutor& executor, RealtimeLineRequest request) {
  auto session = runtime.open_send_session(executor);
  if (!session) return std::unexpected(session.error().code);
  socket::SocketClientSpec spec{sign_in_binding_bytes(request.binding), std::move(request.origin),
                                std::move(request.address), request.standby, std::move(request.build_channel),
                                std::move(request.token)};
  auto client = runtime.build_socket_client(*session, std::move(spec));
  if (!client) return std::unexpected(client.error().code);
  auto line = runtime.start_connection_wait(std::move(*client), *session, std::move(request.callback), 10s);
  if (!line) return std::unexpected("no connection thread (" + line.error().code + ")");
  return std::move(*line);
}

void close_realtime_line(std::unique_ptr<socket::RealtimeConnection> line) {
  if (!line) return;
  // Detached by design: the take thread never waits for a service that does not answer.
  auto shared = std::shared_ptr<socket::RealtimeConnection>(std::move(line));
  try {
    std::thread([shared]() mutable {
      base::set_current_thread_name("zuvo-realtime-close");
      shared->close_within(3s);
      shared.reset();
    }).detach();
  } catch (const std::system_error&) {
    shared.reset();  // no thread: release the line here
  }
}

}  // namespace zuvo::hub::dictation::take::online
