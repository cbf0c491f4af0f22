#pragma once
// Executable facts that a test or the headless hub sets; answered through ExecutableInfo.
// One lock guards them. Counts the process-list reads so tests can see a cache at work.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/app_info/executable_info.h"

namespace zuvo::os {

class ScriptedExecutableInfo final : public ExecutableInfo {
 public:
  std::optional<VersionBlock> version_block(const std::string& path) override;
  std::optional<IconBitmaps> file_icon(const std::string& path, std::uint32_t size) override;
  std::optional<std::vector<std::string>> running_process_paths() override;

  void set_version_block(const std::string& path, VersionBlock block);
  // The icon answered for `path` at every size.
  void set_icon(const std::string& path, IconBitmaps icon);
  // None makes the process list fail.
  void set_running_processes(std::optional<std::vector<std::string>> paths);
  std::size_t process_list_reads() const;
  // The sizes asked of file_icon, in order.
  std::vector<std::uint32_t> icon_sizes_asked() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, VersionBlock> blocks_;
  std::map<std::string, IconBitmaps> icons_;
  std::optional<std::vector<std::string>> processes_ = std::vector<std::string>{};
  std::size_t process_list_reads_ = 0;
  std::vector<std::uint32_t> icon_sizes_;
};

}  // namespace zuvo::os
