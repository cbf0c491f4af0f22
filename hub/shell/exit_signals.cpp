#include "hub/shell/exit_signals.h"

#include "os/process/exit_signals.h"

namespace zuvo::hub::shell {

base::Result<ExitOnSignals> ExitOnSignals::install(App app) {
  auto watch = os::ExitSignalWatch::start([app](int) mutable { app.exit(0); });
  if (!watch) return std::unexpected(watch.error());
  ExitOnSignals installed;
  installed.watch_ = std::move(*watch);
  return installed;
}

ExitOnSignals::~ExitOnSignals() = default;
ExitOnSignals::ExitOnSignals(ExitOnSignals&&) noexcept = default;
ExitOnSignals& ExitOnSignals::operator=(ExitOnSignals&&) noexcept = default;

}  // namespace zuvo::hub::shell
