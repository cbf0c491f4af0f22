#include "hub/dictation/app_identity/app_identity.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/base64.h"
#include "base/utf.h"
#include "desktop/app_rules_windows/app_identity.h"
#include "hub/dictation/app_identity/icon_scale.h"

namespace zuvo::hub::dictation::app_identity {
namespace {

constexpr std::string_view kDefaultLanguage = "040904b0";
constexpr std::size_t kMaxPngBytes = 65536;
constexpr auto kNothingKeptFor = std::chrono::seconds(30);

bool names_existing_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The code points of valid UTF-8 text.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void remove_all(std::string& text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

std::string_view last_component(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::optional<std::string> data_url(const std::vector<std::uint8_t>& png) {
  return "data:image/png;base64," + base::base64_encode(png);
}

std::optional<std::vector<std::uint8_t>> icon_png_48(os::ExecutableInfo& info, const std::string& path) {
  auto pixels = exe_icon_pixels(info, path, 48);
  if (!pixels) return std::nullopt;
  return encode_icon_png(pixels->rgba, pixels->width, pixels->height);
}

}  // namespace

std::optional<std::string> clean_app_name(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  std::string text(*name);
  remove_all(text, "\u00AE");
  remove_all(text, "\u2122");
  remove_all(text, "(R)");
  remove_all(text, "(TM)");

  std::u32string joined;
  bool gap = false;
  for (char32_t c : code_points(text)) {
    if (is_white_space(c)) {
      gap = !joined.empty();
      continue;
    }
    if (gap) joined.push_back(U' ');
    gap = false;
    joined.push_back(c);
  }
  if (joined.empty() || joined.size() > 64) return std::nullopt;
  for (char32_t c : joined) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
  }
  std::string out;
  for (char32_t c : joined) base::append_utf8(out, c);
  if (out.size() >= 4 && base::ascii_iequals(std::string_view(out).substr(out.size() - 4), ".exe")) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> version_string(const os::VersionBlock& block, std::string_view language,
                                          std::string_view key) {
  auto it = block.strings.find(std::string(language) + "\\" + std::string(key));
  if (it == block.strings.end() || it->second.empty()) return std::nullopt;
  std::u16string_view value = it->second;
  value = value.substr(0, value.find(u'\0'));
  return base::utf16_to_utf8_lossy(value);
}

std::optional<std::string> app_display_name(os::ExecutableInfo& info, const std::string& exe_path) {
  if (!names_existing_file(exe_path)) return std::nullopt;
  auto block = info.version_block(exe_path);
  if (!block) return std::nullopt;

  std::string language(kDefaultLanguage);
  if (block->translation && block->translation->size() >= 4) {
    const auto& t = *block->translation;
    char text[9];
    std::snprintf(text, sizeof text, "%04x%04x", t[0] | (t[1] << 8), t[2] | (t[3] << 8));
    language = text;
  }
  auto description = version_string(*block, language, "FileDescription");
  auto product = version_string(*block, language, "ProductName");

  // On this machine paths may use "/" as well.
  const std::string lower = base::ascii_lower(exe_path);
  const bool store_app =
      lower.find("\\windowsapps\\") != std::string::npos || lower.find("/windowsapps/") != std::string::npos;
  const auto& preferred = store_app ? product : description;
  const auto& fallback = store_app ? description : product;
  if (auto name = clean_app_name(preferred)) return name;
  return clean_app_name(fallback);
}

std::optional<IconPixels> exe_icon_pixels(os::ExecutableInfo& info, const std::string& exe_path, std::uint32_t size) {
  if (!names_existing_file(exe_path)) return std::nullopt;
  auto icon = info.file_icon(exe_path, size);
  if (!icon || !icon->color) return std::nullopt;
  if (icon->width < 1 || icon->width > 256 || icon->height < 1 || icon->height > 256) return std::nullopt;
  const std::size_t count = std::size_t{icon->width} * icon->height;
  const auto& color = *icon->color;
  if (color.size() < count * 4) return std::nullopt;

  bool has_alpha = false;
  for (std::size_t p = 0; p < count && !has_alpha; ++p) has_alpha = color[p * 4 + 3] != 0;

  IconPixels out{icon->width, icon->height, std::vector<std::uint8_t>(count * 4)};
  for (std::size_t p = 0; p < count; ++p) {
    const std::size_t at = p * 4;
    out.rgba[at] = color[at + 2];
    out.rgba[at + 1] = color[at + 1];
    out.rgba[at + 2] = color[at];
    if (has_alpha) {
      out.rgba[at + 3] = color[at + 3];
    } else {
      // The AND mask: 0 where the icon is drawn.
      const bool drawn = at + 3 < icon->mask.size() && icon->mask[at + 3] == 0;
      out.rgba[at + 3] = drawn ? 255 : 0;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> encode_icon_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                          std::uint32_t height) {
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
  png.resize(size);
  return png;
}

std::optional<std::vector<std::uint8_t>> app_icon_png(os::ExecutableInfo& info, const std::string& exe_path_or_name) {
  std::optional<IconPixels> pixels;
  if (names_existing_file(exe_path_or_name)) pixels = exe_icon_pixels(info, exe_path_or_name, 128);
  if (!pixels) {
    if (auto path = find_process_path(info, last_component(exe_path_or_name))) pixels = exe_icon_pixels(info, *path, 128);
  }
  if (!pixels) return std::nullopt;
  auto scaled = scale_icon_128(pixels->rgba, pixels->width, pixels->height);
  if (!scaled) return std::nullopt;
  auto png = encode_icon_png(*scaled, 128, 128);
  if (!png || png->size() > kMaxPngBytes) return std::nullopt;
  return png;
}

std::optional<std::string> find_process_path(os::ExecutableInfo& info, std::string_view file_name) {
  auto paths = info.running_process_paths();
  if (!paths) return std::nullopt;
  for (const auto& path : *paths) {
    if (base::ascii_iequals(last_component(path), file_name)) return path;
  }
  return std::nullopt;
}

AppIdentities open_app_identities(os::ExecutableInfo& info, const std::vector<AppWindow>& windows,
                                  AppIdentities map) {
  for (const auto& window : windows) {
    if (!desktop::app_rules_windows::is_app_rule_target(window.exe_path)) continue;
    map.insert_or_assign(window.key, app_display_name(info, window.exe_path));
  }
  return map;
}

AppIcons::AppIcons(std::shared_ptr<os::ExecutableInfo> info, std::shared_ptr<os::Clock> clock,
                   const desktop::app_rules_windows::KnownExecutablePaths& known)
    : info_(std::move(info)), clock_(std::move(clock)), known_(known) {}

std::optional<std::string> AppIcons::app_icon_data_url(const std::string& file_name) {
  std::lock_guard lock(mu_);
  const auto now = clock_->monotonic_now();
  if (auto it = cache_.find(file_name); it != cache_.end()) {
    const auto& [url, at] = it->second;
    if (url) return url;
    if (std::chrono::duration_cast<std::chrono::seconds>(now - at) < kNothingKeptFor) return std::nullopt;
  }
  const auto known = known_.find(file_name);
  if (!known) {
    const bool plain_exe_name = file_name.size() > 4 && file_name.ends_with(".exe") &&
                                file_name.find_first_of("/:\\") == std::string::npos;
    if (!plain_exe_name) return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> png;
  if (known && *known) png = icon_png_48(*info_, **known);
  if (!png) {
    if (auto path = find_process_path(*info_, file_name)) png = icon_png_48(*info_, *path);
  }
  std::optional<std::string> url = png ? data_url(*png) : std::nullopt;
  cache_.insert_or_assign(file_name, std::make_pair(url, now));
  return url;
}

}  // namespace zuvo::hub::dictation::app_identity
