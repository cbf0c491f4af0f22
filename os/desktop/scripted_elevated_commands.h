#pragma once
// The scripted consent prompt: tests say whether the user agrees and what the
// command answers, and read back every command that was asked for.

#include <mutex>
#include <vector>

#include "os/desktop/elevated_commands.h"

namespace zuvo::os {

struct ElevatedRun {
  std::string file;
  std::string parameters;
  std::chrono::milliseconds wait{0};
};

class ScriptedElevatedCommands final : public ElevatedCommands {
 public:
  std::optional<std::uint32_t> run_elevated(std::string_view file, std::string_view parameters,
                                            std::chrono::milliseconds wait) override;

  // --- script side
  void set_user_consents(bool consents);
  void set_exit_code(std::uint32_t code);
  std::vector<ElevatedRun> runs();

 private:
  std::mutex mutex_;
  bool consents_ = true;
  std::uint32_t exit_code_ = 0;
  std::vector<ElevatedRun> runs_;
};

}  // namespace zuvo::os
