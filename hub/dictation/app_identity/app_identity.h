#pragma once
// An application known only by its executable, as people see it: its display name from the
// version block, its icon as RGBA pixels, PNG bytes or a PNG data URL, and the path of a
// running process by file name. Every failure of the system answers none. The functions are
// pure over the ExecutableInfo given; AppIcons keeps the data URL cache behind one lock.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/app_rules_windows/known_executable_paths.h"
#include "os/app_info/executable_info.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::app_identity {

struct IconPixels {
  std::uint32_t width = 0;  // 1..256
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top-down, straight alpha
};

// Removes ®, ™, "(R)" and "(TM)", joins the words with single blanks; none when that leaves
// nothing, ends with ".exe" (any case), is longer than 64 characters or holds a control character.
std::optional<std::string> clean_app_name(std::optional<std::string_view> name);

// The block's "<language>\<key>" text up to its first NUL; none when absent or empty.
std::optional<std::string> version_string(const os::VersionBlock& block, std::string_view language,
                                          std::string_view key);

// The cleaned file description, else product name (product name first for a Store application);
// none when the file does not exist or has no usable name.
std::optional<std::string> app_display_name(os::ExecutableInfo& info, const std::string& exe_path);

// The file's icon near `size` pixels; none when the file does not exist or its icon is unusable.
std::optional<IconPixels> exe_icon_pixels(os::ExecutableInfo& info, const std::string& exe_path, std::uint32_t size);

// 8-bit RGBA PNG; none when the pixels do not fit the size or the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_icon_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                          std::uint32_t height);

// A 128 × 128 PNG of at most 65536 bytes for a file, or for the running process of that file name.
std::optional<std::vector<std::uint8_t>> app_icon_png(os::ExecutableInfo& info, const std::string& exe_path_or_name);

// The full path of the first running process whose file name equals `file_name` (ASCII case
// ignored); none when there is none or the process list cannot be had.
std::optional<std::string> find_process_path(os::ExecutableInfo& info, std::string_view file_name);

// A window seen by the per-app rules: its app key and its executable's path.
struct AppWindow {
  std::string key;
  std::string exe_path;
};
using AppIdentities = std::map<std::string, std::optional<std::string>>;
// Adds (key, display name) for every window that is not a Windows shell host; returns the map.
AppIdentities open_app_identities(os::ExecutableInfo& info, const std::vector<AppWindow>& windows,
                                  AppIdentities map);

// The icon data URLs, cached by the name exactly as passed: a URL for the life of the object, a
// none for 30 seconds. Thread-safe; the lookup runs under the cache lock so that one name is
// looked up once.
class AppIcons {
 public:
  AppIcons(std::shared_ptr<os::ExecutableInfo> info, std::shared_ptr<os::Clock> clock,
           const desktop::app_rules_windows::KnownExecutablePaths& known);

  // "data:image/png;base64,..." of the 48-pixel icon of `file_name` ("app.exe", not a path).
  std::optional<std::string> app_icon_data_url(const std::string& file_name);

 private:
  std::optional<std::string> look_up(const std::string& file_name);

  std::shared_ptr<os::ExecutableInfo> info_;
  std::shared_ptr<os::Clock> clock_;
  const desktop::app_rules_windows::KnownExecutablePaths& known_;
  std::mutex mu_;
  std::map<std::string, std::pair<std::optional<std::string>, os::SteadyTime>> cache_;
};

}  // namespace zuvo::hub::dictation::app_identity
