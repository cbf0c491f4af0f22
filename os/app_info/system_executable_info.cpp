#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/utf.h"
#include "os/app_info/executable_info.h"
#include "os/files/known_folders.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLanguage = "040904b0";

struct DesktopEntry {
  std::string name;
  std::string icon;
};

std::vector<fs::path> data_dirs() {
  std::vector<fs::path> dirs;
  if (auto folders = known_folders_from_environment()) dirs.push_back(folders->local_app_data);
  const char* listed = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = listed && *listed ? listed : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path dir(std::string(rest.substr(0, colon)));
    if (dir.is_absolute()) dirs.push_back(dir);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

// The program of an Exec line: its first word, quotes removed.
std::string exec_program(std::string_view exec) {
  const auto start = exec.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  exec.remove_prefix(start);
  if (exec.front() == '"') {
    const auto end = exec.find('"', 1);
    return std::string(exec.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  return std::string(exec.substr(0, exec.find_first_of(" \t")));
}

bool names_executable(const std::string& program, const fs::path& exe) {
  if (program.empty()) return false;
  const fs::path p(program);
  if (p.is_absolute()) return p == exe;
  return p.filename() == exe.filename();
}

std::optional<DesktopEntry> read_entry_for(const fs::path& file, const fs::path& exe) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  DesktopEntry entry;
  bool in_main_group = false;
  bool matches = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (key == "Name") entry.name = value;
    else if (key == "Icon") entry.icon = value;
    else if (key == "Exec" || key == "TryExec") matches = matches || names_executable(exec_program(value), exe);
  }
  if (!matches) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> find_entry(const std::string& path) {
  const fs::path exe(path);
  for (const auto& dir : data_dirs()) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir / "applications", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    std::ranges::sort(files);
    for (const auto& file : files) {
      if (auto entry = read_entry_for(file, exe)) return entry;
    }
  }
  return std::nullopt;
}

std::optional<IconBitmaps> read_png_bgra(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return IconBitmaps{image.width, image.height, std::move(pixels), {}};
}

std::optional<fs::path> find_icon_file(const std::string& icon, std::uint32_t size) {
  if (icon.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path direct(icon);
  if (direct.is_absolute()) {
    if (direct.extension() == ".png" && fs::is_regular_file(direct, ec)) return direct;
    return std::nullopt;
  }
  if (icon.find('/') != std::string::npos) return std::nullopt;
  std::vector<std::uint32_t> sizes{size, 256, 128, 96, 64, 48, 32, 24, 16};
  const auto dirs = data_dirs();
  for (auto s : sizes) {
    const std::string folder = std::to_string(s) + "x" + std::to_string(s);
    for (const auto& dir : dirs) {
      const auto candidate = dir / "icons" / "hicolor" / folder / "apps" / (icon + ".png");
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  for (const auto& dir : dirs) {
    const auto candidate = dir / "pixmaps" / (icon + ".png");
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

class SystemExecutableInfo final : public ExecutableInfo {
 public:
  std::optional<VersionBlock> version_block(const std::string& path) override {
    auto entry = find_entry(path);
    if (!entry || entry->name.empty()) return std::nullopt;
    VersionBlock block;
    const auto name = base::utf8_to_utf16_lossy(entry->name);
    block.strings[std::string(kLanguage) + "\\FileDescription"] = name;
    block.strings[std::string(kLanguage) + "\\ProductName"] = name;
    return block;
  }

  std::optional<IconBitmaps> file_icon(const std::string& path, std::uint32_t size) override {
    auto entry = find_entry(path);
    if (!entry) return std::nullopt;
    auto file = find_icon_file(entry->icon, size);
    if (!file) return std::nullopt;
    return read_png_bgra(*file);
  }

  std::optional<std::vector<std::string>> running_process_paths() override {
    std::error_code ec;
    std::vector<std::pair<std::uint64_t, std::string>> found;
    fs::directory_iterator it("/proc", ec), end;
    if (ec) return std::nullopt;
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      const auto name = it->path().filename().string();
      std::uint64_t pid = 0;
      auto [ptr, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
      if (err != std::errc() || ptr != name.data() + name.size()) continue;
      std::error_code link_ec;
      auto target = fs::read_symlink(it->path() / "exe", link_ec);
      if (link_ec || target.empty()) continue;
      found.emplace_back(pid, target.string());
    }
    std::ranges::sort(found);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [pid, path] : found) paths.push_back(std::move(path));
    return paths;
  }
};

}  // namespace

std::shared_ptr<ExecutableInfo> make_system_executable_info() { return std::make_shared<SystemExecutableInfo>(); }

}  // namespace zuvo::os
