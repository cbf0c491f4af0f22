#include "hub/dictation/take/parts/marker_style.h"

#include <algorithm>
#include <array>

#include "hub/dictation/take/parts/take_text.h"

namespace zuvo::hub::dictation::take {

namespace {

constexpr std::array<std::string_view, 13> kMarkdownApps = {
    "zed.exe",       "code.exe",     "code - insiders.exe", "cursor.exe",       "devenv.exe",
    "notepad++.exe", "pycharm64.exe", "idea64.exe",         "rider64.exe",      "sublime_text.exe",
    "obsidian.exe",  "typora.exe",   "windsurf.exe"};

std::string_view file_name(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string resolve_marker_style(std::optional<std::string_view> app_path, std::optional<std::string_view> setting) {
  if (app_path) {
    const std::string name = ascii_lower(trim_space(file_name(*app_path)));
    if (std::ranges::find(kMarkdownApps, name) != kMarkdownApps.end()) return "markdown";
  }
  return setting && *setting == "markdown" ? "markdown" : "bullet";
}

std::string list_marker_for(std::string_view marker_style) {
  return marker_style == "markdown" ? "- " : "\xE2\x80\xA2 ";
}

}  // namespace zuvo::hub::dictation::take
