#include "hub/shell/uri_scheme.h"

#include <atomic>

#include "hub/shell/shell_log.h"

namespace zuvo::hub::shell {

struct UriResponder::State {
  Sink sink;
  std::atomic<bool> answered{false};
};

UriResponder::UriResponder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

UriResponder::~UriResponder() {
  if (state_ && !state_->answered) respond({500, {}, {}});
}

UriResponder& UriResponder::operator=(UriResponder&& other) noexcept {
  if (this != &other) {
    if (state_ && !state_->answered) respond({500, {}, {}});
    state_ = std::move(other.state_);
  }
  return *this;
}

void UriResponder::respond(UriResponse response) {
  if (!state_ || state_->answered.exchange(true)) {
    log_shell_fault("a custom protocol request was answered twice");
    return;
  }
  if (state_->sink) state_->sink(std::move(response));
}

std::string uri_scheme_of(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  if (scheme == "http" || scheme == "https") {
    const auto host_start = colon + 3;
    const auto host_end = url.find_first_of(":/?#", host_start);
    const std::string host = url.substr(host_start, host_end == std::string::npos ? std::string::npos
                                                                                  : host_end - host_start);
    constexpr std::string_view suffix = ".localhost";
    if (host.size() > suffix.size() && host.ends_with(suffix)) {
      return host.substr(0, host.size() - suffix.size());
    }
  }
  return scheme;
}

}  // namespace zuvo::hub::shell
