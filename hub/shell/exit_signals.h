#pragma once
// Ends the headless hub's event loop on SIGINT or SIGTERM: the App is asked to
// exit with code 0, the same road as a quit from inside. Keep the returned
// watch alive while the loop runs.

#include <memory>

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::os {
class ExitSignalWatch;
}

namespace zuvo::hub::shell {

class ExitOnSignals {
 public:
  // Errors: "busy" (already installed), "io_error".
  static base::Result<ExitOnSignals> install(App app);
  ~ExitOnSignals();
  ExitOnSignals(ExitOnSignals&&) noexcept;
  ExitOnSignals& operator=(ExitOnSignals&&) noexcept;

 private:
  ExitOnSignals() = default;
  std::unique_ptr<os::ExitSignalWatch> watch_;
};

}  // namespace zuvo::hub::shell
