#include "os/desktop/scripted_elevated_commands.h"

namespace zuvo::os {

std::optional<std::uint32_t> ScriptedElevatedCommands::run_elevated(std::string_view file,
                                                                    std::string_view parameters,
                                                                    std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  runs_.push_back({std::string(file), std::string(parameters), wait});
  if (!consents_) return std::nullopt;
  return exit_code_;
}

void ScriptedElevatedCommands::set_user_consents(bool consents) {
  std::lock_guard lock(mutex_);
  consents_ = consents;
}

void ScriptedElevatedCommands::set_exit_code(std::uint32_t code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
}

std::vector<ElevatedRun> ScriptedElevatedCommands::runs() {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace zuvo::os
