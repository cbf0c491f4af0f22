#pragma once
// The coding-app rules: which applications are AI code editors, what kind of
// element has the focus, and the probe of names an editor shows. Pure
// functions over built-in tables; thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::dictation::coding_apps {

enum class AppId : std::uint8_t { cursor, windsurf, vscode };

struct AppEntry {
  AppId id = AppId::cursor;
  std::string_view key{};   // "cursor", "windsurf", "vscode"
  std::string_view name{};  // display name
  bool file_tags = false;   // the editor's AI chat takes file tags
  char32_t tag_leader = U'@';
  bool tag_query_word = false;  // only the leading word of a name is typed
  std::string_view windows_exe{};  // lower case
};

// The editors, in match order.
std::span<const AppEntry> coding_apps();

// The coding application an executable path (or file name) names, compared
// without ASCII case on its last path component; nullptr for none.
const AppEntry* coding_app_lookup(std::string_view app_key);

// The region of the focused element. Printed names: "Chat", "Terminal",
// "Editor", "Unknown".
enum class FocusKind : std::uint8_t { chat = 0, terminal = 1, editor = 2, unknown = 3 };
std::string_view region_name(FocusKind kind);

// Class lists, the focused element's first and then each ancestor outward;
// each entry is split on white space. Only the first 16 entries count. A chat
// class anywhere wins; otherwise the nearest terminal or editor class decides.
FocusKind classify_focus_classes(std::span<const std::string> class_lists);

// The two name tests of the rules.
bool is_file_name(std::string_view name);
bool is_identifier_like(std::string_view word);

struct ProbeFile {
  std::string name{};
  bool preferred = false;  // seen in the window title
  friend bool operator==(const ProbeFile&, const ProbeFile&) = default;
};

// What an editor showed when a take started.
struct CodingProbe {
  AppId app = AppId::cursor;
  FocusKind region = FocusKind::unknown;
  std::vector<std::string> code_names{};  // one spelling per identifier, first seen first
  std::vector<ProbeFile> files{};
};

// Identifiers and file names of the title (preferred) and the probe text,
// each text cut to 16384 bytes; at most 200 of each.
CodingProbe build_coding_probe(const AppEntry& app, std::string_view window_title, std::string_view probe_text,
                               std::span<const std::string> focus_classes);

}  // namespace zuvo::core::dictation::coding_apps
