#include "os/process/url_opener.h"

#include "os/process/launch.h"

namespace zuvo::os {
namespace {

bool is_scheme_char(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

class SystemUrlOpener final : public UrlOpener {
 public:
  base::Status open_url(std::string_view url) override {
    if (!is_openable_url(url)) return base::fail("invalid_url", "not an address with a scheme");
    if (!find_program("xdg-open")) return base::fail("unavailable", "xdg-open is not installed");
    auto started = spawn_detached("xdg-open", {std::string(url)});
    if (!started) return base::fail("unavailable", started.error().message);
    return base::ok();
  }
};

}  // namespace

// The scheme check also keeps an address from reading as an option ("--help") to the handler.
bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(url[i], i == 0)) return false;
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::unique_ptr<UrlOpener> make_system_url_opener() { return std::make_unique<SystemUrlOpener>(); }

base::Status RecordingUrlOpener::open_url(std::string_view url) {
  if (!is_openable_url(url)) return base::fail("invalid_url", "not an address with a scheme");
  std::lock_guard lock(mu_);
  opened_.emplace_back(url);
  return base::ok();
}

std::vector<std::string> RecordingUrlOpener::opened() const {
  std::lock_guard lock(mu_);
  return opened_;
}

}  // namespace zuvo::os
