#include "hub/shell/shell_log.h"

#include "base/log.h"

namespace zuvo::hub::shell {

void log_shell_fault(std::string_view message) {
  static const base::log::Logger logger = base::log::for_module("shell");
  logger.error("{}", message);
}

}  // namespace zuvo::hub::shell
