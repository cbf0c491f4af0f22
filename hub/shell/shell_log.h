#pragma once
// Private to the shell: its own faults go to the hub's log under the target "shell".

#include <string_view>

namespace zuvo::hub::shell {

void log_shell_fault(std::string_view message);

}  // namespace zuvo::hub::shell
