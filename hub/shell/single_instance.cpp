#include "hub/shell/single_instance.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/named_thread.h"
#include "hub/shell/shell_log.h"
#include "os/ipc/ipc_client.h"
#include "os/ipc/ipc_folder.h"
#include "os/ipc/ipc_server.h"

namespace zuvo::hub::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t kMaxLaunchLine = 1 << 20;
constexpr auto kLaunchReadTimeout = 5s;
constexpr auto kForwardTimeout = 10s;
constexpr int kClaimAttempts = 50;
constexpr auto kClaimRetryWait = 100ms;

const std::string kAccepted = R"({"ok":true})";
const std::string kRefused = R"({"ok":false})";

// Sends our launch; errors: "not_reachable" (gone meanwhile), "not_delivered", others of the socket.
base::Status forward(const std::string& name, const SecondLaunch& self) {
  auto conn = os::ipc_connect(name);
  if (!conn) return std::unexpected(conn.error());
  if (auto sent = conn->write_line(encode_second_launch(self), kForwardTimeout); !sent) {
    return base::fail("not_delivered", sent.error().message);
  }
  auto reply = conn->read_line(1024, kForwardTimeout);
  if (!reply || *reply != kAccepted) {
    return base::fail("not_delivered", reply ? *reply : reply.error().message);
  }
  return base::ok();
}

}  // namespace

std::string single_instance_name(std::string_view identifier) {
  std::string name;
  for (char c : identifier.substr(0, 60)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    name.push_back(ok ? c : '_');
  }
  if (name.empty() || name.front() == '.') name.insert(name.begin(), '_');
  return name + ".instance";
}

std::string encode_second_launch(const SecondLaunch& launch) {
  const json message = {{"argv", launch.argv}, {"cwd", launch.cwd}};
  // Arguments come from the command line and need not be UTF-8.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

base::Result<SecondLaunch> decode_second_launch(std::string_view line) {
  const json message = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object() || !message.contains("argv") || !message["argv"].is_array() ||
      !message.contains("cwd") || !message["cwd"].is_string()) {
    return base::fail("invalid_request", "not a launch message");
  }
  SecondLaunch launch;
  for (const json& arg : message["argv"]) {
    if (!arg.is_string()) return base::fail("invalid_request", "an argument is not text");
    launch.argv.push_back(arg.get<std::string>());
  }
  launch.cwd = message["cwd"].get<std::string>();
  return launch;
}

struct SingleInstanceListener::Impl {
  os::IpcServer server;
  std::optional<base::NamedThread> thread;
};

SingleInstanceListener::SingleInstanceListener(os::IpcServer server, std::function<bool(SecondLaunch)> deliver)
    : impl_(std::make_unique<Impl>()) {
  impl_->server = std::move(server);
  auto thread = base::NamedThread::spawn("zuvo-single-instance", [server = &impl_->server, deliver = std::move(deliver)] {
    for (;;) {
      auto conn = server->accept();
      if (!conn) {
        if (conn.error().code == "closed") return;
        log_shell_fault(fmt::format("single instance: {}", conn.error().message));
        continue;
      }
      // One launch per connection; a slow sender delays later ones by at most the time-out.
      auto line = conn->read_line(kMaxLaunchLine, kLaunchReadTimeout);
      if (!line) continue;
      auto launch = decode_second_launch(*line);
      const bool taken = launch && deliver(std::move(*launch));
      (void)conn->write_line(taken ? kAccepted : kRefused, kLaunchReadTimeout);
    }
  });
  if (thread) {
    impl_->thread.emplace(std::move(*thread));
  } else {
    log_shell_fault(fmt::format("single instance: no listener thread: {}", thread.error().message));
  }
}

SingleInstanceListener::~SingleInstanceListener() {
  impl_->server.close();
  if (impl_->thread) (void)impl_->thread->join();
}

base::Result<std::unique_ptr<SingleInstanceListener>> claim_single_instance(
    std::string_view identifier, const SecondLaunch& self, std::function<bool(SecondLaunch)> deliver) {
  const std::string name = single_instance_name(identifier);
  base::Error last{"not_delivered", "no attempt"};
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    auto server = os::IpcServer::listen(name);
    if (server) return std::make_unique<SingleInstanceListener>(std::move(*server), std::move(deliver));
    if (server.error().code != "already_running") return std::unexpected(server.error());
    auto sent = forward(name, self);
    if (sent) return nullptr;
    // The running instance is starting up or shutting down: try again shortly.
    last = sent.error();
    if (last.code != "not_reachable" && last.code != "not_delivered" && last.code != "timeout") {
      return std::unexpected(last);
    }
    std::this_thread::sleep_for(kClaimRetryWait);
  }
  return base::fail("not_delivered", last.message);
}

}  // namespace zuvo::hub::shell
