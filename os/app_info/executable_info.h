#pragma once
// What the system tells about an executable file and the running processes: the version block
// (Windows' version resources), the file's icon bitmaps and the image paths of running processes.
// Every call answers a snapshot and is thread-safe; a failure of the system answers none.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::os {

// An executable's version block as the version API reads it.
struct VersionBlock {
  // The raw "\VarFileInfo\Translation" value; none when the block has none.
  std::optional<std::vector<std::uint8_t>> translation;
  // "\StringFileInfo\<language>\<key>" values, keyed "<language>\<key>", with the UTF-16 units
  // of the reported length (a value may hold a NUL before its end).
  std::map<std::string, std::u16string> strings;
};

// An icon's bitmaps as read for 32 bits per pixel, rows top-down, bytes B, G, R, A. `color` or
// `mask` may be shorter than width × height × 4 when the read came up short.
struct IconBitmaps {
  std::uint32_t width = 0;  // of the colour bitmap
  std::uint32_t height = 0;
  std::optional<std::vector<std::uint8_t>> color;  // none: the icon has no colour bitmap
  std::vector<std::uint8_t> mask;                  // empty: no mask could be read
};

class ExecutableInfo {
 public:
  virtual ~ExecutableInfo() = default;
  // None when the file has no version information or it cannot be read.
  virtual std::optional<VersionBlock> version_block(const std::string& path) = 0;
  // The file's first icon near `size` pixels, else the shell's icon for it; none without either.
  virtual std::optional<IconBitmaps> file_icon(const std::string& path, std::uint32_t size) = 0;
  // The full image paths of the running processes in process-id order (processes that cannot
  // be read are left out); none when the process list cannot be had.
  virtual std::optional<std::vector<std::string>> running_process_paths() = 0;
};

// This machine's: the version block comes from the desktop entry (XDG_DATA_HOME and
// XDG_DATA_DIRS "applications/*.desktop") whose Exec or TryExec names the executable, its Name
// as "FileDescription" and "ProductName" of language "040904b0" (no translation table); the icon
// is the entry's Icon (an absolute PNG path, or a PNG in the hicolor theme or "pixmaps");
// processes are read from /proc.
std::shared_ptr<ExecutableInfo> make_system_executable_info();

}  // namespace zuvo::os
