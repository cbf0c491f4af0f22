#pragma once
// Opening a web address in the user's browser (or the handler of its scheme). Code that opens
// addresses takes a UrlOpener, so tests can read what would have been opened.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::os {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `url` to its handler without waiting for it. The address must start with a scheme
  // ("https:", "mailto:"), else "invalid_url"; a handler that cannot start gives "unavailable".
  virtual base::Status open_url(std::string_view url) = 0;
};

// True when `url` starts with a scheme and holds no control characters.
bool is_openable_url(std::string_view url);

// Opens through xdg-open, detached; "unavailable" when xdg-open is not installed.
std::unique_ptr<UrlOpener> make_system_url_opener();

// Keeps every address it is asked to open, in order. Thread-safe.
class RecordingUrlOpener final : public UrlOpener {
 public:
  base::Status open_url(std::string_view url) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> opened_;
};

}  // namespace zuvo::os
