#include "desktop/dictation_socket/websocket_runtime.h"

#include <algorithm>
#include <array>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/named_thread.h"
#include "base/net/websocket_client.h"
#include "desktop/dictation_socket/keepalive.h"
#include "desktop/dictation_socket/take_outbox.h"
#include "desktop/dictation_socket/wire_format.h"

namespace zuvo::desktop::dictation_socket {
namespace {

thread_local bool t_on_line_thread = false;

// The close handshake is waited for at most this long, whatever the caller allows.
constexpr std::chrono::milliseconds kCloseHandshake{500};

class WsExecutor final : public TakeExecutor {};
class WsSession final : public SendSession {};

class WsClient final : public SocketClient {
 public:
  std::string url;
  base::net::WebSocketOptions options;
};

// What the line's thread and its owner share.
struct LineShared {
  std::mutex mu;
  bool claimed = false;
  std::optional<TakeRequest> request;  // waiting to be sent
  std::shared_ptr<CaptureBuffer> capture;
  bool ended = false;
  bool close_requested = false;
  std::chrono::milliseconds close_limit{3000};
  std::condition_variable done_cv;
  bool done = false;
  LivenessRecord liveness;
};

std::string describe(const base::net::WebSocketFailure& f) {
  if (f.error.code == "upgrade_refused") return "upgrade_refused (" + std::to_string(f.upgrade_status) + ")";
  if (f.error.code == "closed") return "closed (" + std::to_string(f.close_code) + ")";
  return f.error.code;
}

void run_line(WsClient client, const std::shared_ptr<LineShared>& shared, const LineCallback& callback,
              const WebSocketRuntimeOptions& options, std::stop_token stop) {
  t_on_line_thread = true;
  const auto end = [&](std::string why) {
    {
      std::lock_guard lock(shared->mu);
      if (shared->ended) return;
      shared->ended = true;
    }
    if (callback) callback({LineEvent::Kind::ended, std::move(why), false});
  };
  auto connected = base::net::WebSocketClient::connect(client.url, client.options);
  if (!connected) {
    end(describe(connected.error()));
    return;
  }
  auto& ws = *connected;
  if (callback) callback({LineEvent::Kind::opened, {}, false});

  const os::Clock& clock = *options.clock;
  std::string send_failure;
  const std::function<bool(std::string_view)> send_text = [&](std::string_view text) {
    auto r = ws.send_text(text);
    if (!r) send_failure = describe(r.error());
    return r.has_value();
  };

  std::shared_ptr<CaptureBuffer> capture;
  std::size_t sent = 0;
  std::chrono::milliseconds close_limit{kCloseHandshake};
  while (!stop.stop_requested()) {
    std::optional<TakeRequest> to_send;
    {
      std::lock_guard lock(shared->mu);
      if (shared->close_requested) {
        close_limit = shared->close_limit;
        break;
      }
      if (shared->request) {
        to_send = std::move(shared->request);
        shared->request.reset();
        capture = shared->capture;
      }
    }
    if (to_send) {
      stamp_send_started(shared->liveness, clock);
      const bool sent_start = send_text(to_send->start_message);
      clear_send_started(shared->liveness);
      if (!sent_start) {
        end(send_failure);
        return;
      }
    }
    if (capture) {
      const std::string bytes = capture->bytes_from(sent, std::min(options.chunk_bytes, kMaxAudioFrameBytes));
      if (!bytes.empty()) {
        stamp_send_started(shared->liveness, clock);
        auto r = ws.send_binary(bytes);
        clear_send_started(shared->liveness);
        if (!r) {
          end(describe(r.error()));
          return;
        }
        sent += bytes.size();
        if (ping_due_after_frame(shared->liveness, FrameKind::audio, clock) &&
            !send_keepalive_ping(send_text, shared->liveness, clock)) {
          end(send_failure);
          return;
        }
        continue;  // catch up with the microphone before waiting on the service
      }
    }
    if (ping_due_after_send_turn(shared->liveness) && !send_keepalive_ping(send_text, shared->liveness, clock)) {
      end(send_failure);
      return;
    }
    auto message = ws.receive(options.poll);
    if (message) {
      shared->liveness.note_sign_of_life(clock.monotonic_now());
      const bool binary = message->kind == base::net::WebSocketMessageKind::binary;
      if (!binary && take_pong(message->data, shared->liveness)) continue;  // our own ping's answer
      if (callback) {
        callback({LineEvent::Kind::message, std::move(message->data),
                  message->kind == base::net::WebSocketMessageKind::binary});
      }
    } else if (message.error().error.code != "timed_out") {
      end(describe(message.error()));
      return;
    }
  }
  ws.close(1000, {}, std::min<std::chrono::milliseconds>(close_limit, kCloseHandshake));
  end("closed here");
}

class WsConnection final : public RealtimeConnection {
 public:
  WsConnection(std::shared_ptr<LineShared> shared, base::NamedThread thread)
      : shared_(std::move(shared)), thread_(std::move(thread)) {}
  ~WsConnection() override {
    {
      std::lock_guard lock(shared_->mu);
      shared_->close_requested = true;
    }
    thread_.request_stop();
  }

  std::expected<bool, TakeExecutorError> claim(TakeRequest request, std::shared_ptr<CaptureBuffer> capture) override {
    // The start text must be the take's own start message; a line never carries another.
    TakeOutbox check(request.entry_id);
    if (!check.queue_start(request.start_message)) return false;
    std::lock_guard lock(shared_->mu);
    if (shared_->claimed || shared_->ended || shared_->close_requested) return false;
    shared_->claimed = true;
    shared_->liveness.reset();
    shared_->request = std::move(request);
    shared_->capture = std::move(capture);
    return true;
  }

  void close_within(std::chrono::seconds limit) override {
    {
      std::lock_guard lock(shared_->mu);
      shared_->close_requested = true;
      shared_->close_limit = limit;
    }
    (void)thread_.join();
  }

  bool ended() const override {
    std::lock_guard lock(shared_->mu);
    return shared_->ended;
  }

 private:
  std::shared_ptr<LineShared> shared_;
  base::NamedThread thread_;
};

}  // namespace

WebSocketRuntime::WebSocketRuntime(WebSocketRuntimeOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = os::make_real_clock();
}

void WebSocketRuntime::close() { closed_ = true; }

std::expected<std::shared_ptr<TakeExecutor>, TakeExecutorError> WebSocketRuntime::take_executor_new(std::size_t) {
  if (t_on_line_thread) return std::unexpected(TakeExecutorError::Reentrant);
  if (closed_) return std::unexpected(TakeExecutorError::Closed);
  return std::make_shared<WsExecutor>();
}

base::Result<std::shared_ptr<SendSession>> WebSocketRuntime::open_send_session(TakeExecutor& executor) {
  if (closed_) return base::fail("runtime_closed", "the dictation runtime is closed");
  if (dynamic_cast<WsExecutor*>(&executor) == nullptr) {
    return base::fail("executor_unavailable", "the executor is not this runtime's");
  }
  return std::make_shared<WsSession>();
}

base::Result<std::unique_ptr<SocketClient>> WebSocketRuntime::build_socket_client(
    const std::shared_ptr<SendSession>& session, SocketClientSpec spec) {
  if (closed_) return base::fail("runtime_closed", "the dictation runtime is closed");
  if (!session) return base::fail("construction_failed", "no session");
  if (spec.build_channel && !is_known_build_channel(*spec.build_channel)) {
    return base::fail("invalid_build_channel", "unknown build channel");
  }
  // TLS is required: the line carries the session token. Plain ws:// is left only for a
  // listener on this machine (loopback), where the token never leaves it.
  if (!std::string_view(spec.address).starts_with("wss://")) {
    return base::fail("construction_failed", "not a wss address");
  }
  auto client = std::make_unique<WsClient>();
  client->url = spec.address;
  client->options.extra_ca_pem = options_.extra_ca_pem;
  if (spec.token) {
    if (auto token = spec.token->token(); token && !token->empty()) {
      if (!is_valid_upgrade_token(token->view())) {
        return base::fail("construction_failed", "the session token cannot be sent as a header");
      }
      client->options.headers.emplace_back("Authorization", "Bearer " + std::string(token->view()));
    }
  }
  if (spec.build_channel) client->options.headers.emplace_back("Zuvo-Build-Channel", *spec.build_channel);
  return client;
}

base::Result<std::unique_ptr<RealtimeConnection>> WebSocketRuntime::start_connection_wait(
    std::unique_ptr<SocketClient> client, std::shared_ptr<SendSession>, LineCallback callback,
    std::chrono::seconds limit) {
  auto* ws_client = dynamic_cast<WsClient*>(client.get());
  if (ws_client == nullptr) return base::fail("construction_failed", "the client is not this runtime's");
  WsClient owned = std::move(*ws_client);
  owned.options.connect_timeout = limit;
  auto shared = std::make_shared<LineShared>();
  auto thread = base::NamedThread::spawn(
      "zuvo-realtime-wait",
      [owned = std::move(owned), shared, callback = std::move(callback), options = options_](
          std::stop_token stop) mutable { run_line(std::move(owned), shared, callback, options, stop); });
  if (!thread) return std::unexpected(thread.error());
  return std::make_unique<WsConnection>(std::move(shared), std::move(*thread));
}

}  // namespace zuvo::desktop::dictation_socket
