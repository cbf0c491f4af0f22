#include "desktop/app_rules_windows/app_identity.h"

#include <array>
#include <utility>

#include "base/utf.h"
#include "core/settings/settings_text.h"

namespace zuvo::desktop::app_rules_windows {
namespace {

constexpr std::array<std::string_view, 8> kNeverRuleTargets = {
    "lockapp.exe",     "explorer.exe",           "searchapp.exe",           "searchhost.exe",
    "textinputhost.exe", "shellexperiencehost.exe", "applicationframehost.exe", "startmenuexperiencehost.exe"};

// Searched in this order; the first match counts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 42> kKnownNames = {{
    {"windowsterminal.exe", "Terminal"},
    {"wt.exe", "Terminal"},
    {"cmd.exe", "Command Prompt"},
    {"powershell.exe", "Windows PowerShell"},
    {"pwsh.exe", "PowerShell"},
    {"notepad.exe", "Notepad"},
    {"explorer.exe", "File Explorer"},
    {"code.exe", "Visual Studio Code"},
    {"code - insiders.exe", "Visual Studio Code - Insiders"},
    {"cursor.exe", "Cursor"},
    {"windsurf.exe", "Windsurf"},
    {"devenv.exe", "Visual Studio"},
    {"chrome.exe", "Google Chrome"},
    {"msedge.exe", "Microsoft Edge"},
    {"firefox.exe", "Firefox"},
    {"brave.exe", "Brave"},
    {"opera.exe", "Opera"},
    {"vivaldi.exe", "Vivaldi"},
    {"arc.exe", "Arc"},
    {"slack.exe", "Slack"},
    {"discord.exe", "Discord"},
    {"ms-teams.exe", "Microsoft Teams"},
    {"teams.exe", "Microsoft Teams"},
    {"zoom.exe", "Zoom"},
    {"whatsapp.exe", "WhatsApp"},
    {"whatsapp.root.exe", "WhatsApp"},
    {"telegram.exe", "Telegram"},
    {"signal.exe", "Signal"},
    {"winword.exe", "Microsoft Word"},
    {"excel.exe", "Microsoft Excel"},
    {"powerpnt.exe", "Microsoft PowerPoint"},
    {"outlook.exe", "Microsoft Outlook"},
    {"olk.exe", "Microsoft Outlook"},
    {"onenote.exe", "Microsoft OneNote"},
    {"notion.exe", "Notion"},
    {"obsidian.exe", "Obsidian"},
    {"figma.exe", "Figma"},
    {"linear.exe", "Linear"},
    {"claude.exe", "Claude"},
    {"chatgpt.exe", "ChatGPT"},
    {"searchhost.exe", "Windows Search"},
    {"searchapp.exe", "Windows Search"},
}};

std::string_view file_name(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool has_control_character(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080 to U+009F are C2 80 .. C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < utf8.size()) {
      const auto n = static_cast<unsigned char>(utf8[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> app_key_from_path(std::string_view path) {
  std::string key = core::settings::unicode_lower(core::settings::trim_white_space(file_name(path)));
  if (key.empty() || key.size() > 260 || has_control_character(key)) return std::nullopt;
  return key;
}

bool is_app_rule_target(std::string_view path) {
  const auto key = app_key_from_path(path);
  if (!key) return false;
  for (auto surface : kNeverRuleTargets) {
    if (*key == surface) return false;
  }
  return true;
}

std::optional<std::string_view> known_app_name(std::string_view exe_file_name) {
  for (const auto& [exe, display] : kKnownNames) {
    if (base::ascii_iequals(exe_file_name, exe)) return display;
  }
  return std::nullopt;
}

std::string app_display_name(std::string_view path, std::optional<std::string_view> given_name) {
  const std::string_view name = core::settings::trim_white_space(file_name(path));
  if (const auto known = known_app_name(name)) return std::string(*known);
  if (given_name) {
    const auto given = core::settings::trim_white_space(*given_name);
    if (!given.empty()) return std::string(given);
  }
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) {
    return std::string(name.substr(0, name.size() - 4));
  }
  return std::string(name);
}

}  // namespace zuvo::desktop::app_rules_windows
