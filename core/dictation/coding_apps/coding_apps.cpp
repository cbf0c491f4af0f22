#include "core/dictation/coding_apps/coding_apps.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/utf.h"

namespace zuvo::core::dictation::coding_apps {
namespace {

constexpr std::array<AppEntry, 3> kApps{{
    {AppId::cursor, "cursor", "Cursor", true, U'@', false, "cursor.exe"},
    {AppId::windsurf, "windsurf", "Windsurf", true, U'@', false, "windsurf.exe"},
    {AppId::vscode, "vscode", "VS Code", true, U'#', true, "code.exe"},
}};

constexpr std::array<std::string_view, 2> kTerminalClasses{"xterm-helper-textarea", "xterm"};
constexpr std::array<std::string_view, 3> kChatClasses{"aislash-editor-input", "interactive-input-part",
                                                       "chat-input-container"};
constexpr std::array<std::string_view, 3> kEditorClasses{"monaco-editor", "inputarea", "native-edit-context"};

// In ascending byte order, for the binary search.
constexpr std::array<std::string_view, 122> kFileExtensions{
    "astro", "bash",   "bat",     "c",      "cc",       "cfg",          "cjs",        "clj",      "cljs",
    "cmake", "cmd",    "conf",    "cpp",    "cs",       "csproj",       "css",        "csv",      "cts",
    "cxx",   "dart",   "diff",    "dockerfile", "edn",  "el",           "elm",        "entitlements", "erl",
    "ex",    "exs",    "fish",    "fs",     "fsx",      "gif",          "go",         "gql",      "gradle",
    "graphql", "h",    "hcl",     "hh",     "hpp",      "hrl",          "hs",         "htm",      "html",
    "ico",   "ini",    "ipynb",   "java",   "jl",       "jpeg",         "jpg",        "js",       "json",
    "json5", "jsonc",  "jsx",     "kt",     "kts",      "less",         "lock",       "log",      "lua",
    "m",     "markdown", "md",    "mdx",    "mjs",      "ml",           "mli",        "mm",       "mod",
    "mts",   "nim",    "nix",     "patch",  "pbxproj",  "pdf",          "php",        "pl",       "plist",
    "pm",    "png",    "prisma",  "properties", "proto", "ps1",         "psm1",       "py",       "pyi",
    "rb",    "rs",     "rst",     "sass",   "scala",    "scss",         "sh",         "sln",      "sol",
    "sql",   "storyboard", "strings", "svelte", "svg",   "swift",        "tf",         "tfvars",   "toml",
    "ts",    "tsv",    "tsx",     "txt",    "vue",      "webp",         "xcconfig",   "xcstrings", "xib",
    "xml",   "yaml",   "yml",     "zig",    "zsh"};

constexpr std::size_t kMaxClassEntries = 16;
constexpr std::size_t kMaxTextBytes = 16384;
constexpr std::size_t kMaxNames = 200;

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_alnum(c) || c == '_'; }
bool is_file_char(char c) { return is_alnum(c) || c == '.' || c == '-' || c == '_'; }

bool is_extension(std::string_view ext) {
  const std::string lower = base::ascii_lower(ext);
  return std::ranges::binary_search(kFileExtensions, std::string_view(lower));
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The first `limit` bytes, moved back to a character boundary.
std::string_view cut_text(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::size_t count_parts(std::string_view word) {
  std::size_t parts = 0;
  std::size_t i = 0;
  while (i < word.size()) {
    while (i < word.size() && word[i] == '_') ++i;
    const std::size_t start = i;
    while (i < word.size() && word[i] != '_') ++i;
    const std::string_view piece = word.substr(start, i - start);
    if (piece.empty()) continue;
    ++parts;
    for (std::size_t k = 1; k < piece.size(); ++k) {
      if (!is_upper(piece[k])) continue;
      const char before = piece[k - 1];
      const bool after_lower = is_lower(before) || is_digit(before);
      const bool camel_end = is_upper(before) && k + 1 < piece.size() && is_lower(piece[k + 1]);
      if (after_lower || camel_end) ++parts;
    }
  }
  return parts;
}

void collect_identifiers(std::string_view text, std::vector<std::string>& keys,
                         std::map<std::string, std::vector<std::pair<std::string, std::size_t>>>& spellings) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_word_char(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_word_char(text[i])) ++i;
    const std::string_view run = text.substr(start, i - start);
    if (!is_identifier_like(run)) continue;
    std::string key;
    for (char c : run) {
      if (c != '_') key.push_back(base::ascii_lower(c));
    }
    auto found = spellings.find(key);
    if (found == spellings.end()) {
      if (keys.size() >= kMaxNames) continue;
      keys.push_back(key);
      found = spellings.emplace(key, std::vector<std::pair<std::string, std::size_t>>{}).first;
    }
    auto& list = found->second;
    auto spelling = std::ranges::find_if(list, [&](const auto& s) { return s.first == run; });
    if (spelling == list.end()) {
      list.emplace_back(std::string(run), 1);
    } else {
      ++spelling->second;
    }
  }
}

void collect_files(std::string_view text, bool preferred, std::vector<ProbeFile>& files) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    std::size_t i = 0;
    while (i < line.size() && !(is_word_char(line[i]) || line[i] == '.')) ++i;
    const std::size_t start = i;
    while (i < line.size() && is_file_char(line[i])) ++i;
    if (i < line.size() && line[i] == '(') continue;
    std::string_view candidate = line.substr(start, i - start);
    while (!candidate.empty() && (candidate.back() == '-' || candidate.back() == '.')) candidate.remove_suffix(1);
    if (!is_file_name(candidate)) continue;
    auto found = std::ranges::find_if(files, [&](const ProbeFile& f) { return f.name == candidate; });
    if (found != files.end()) {
      found->preferred = found->preferred || preferred;
    } else if (files.size() < kMaxNames) {
      files.push_back({std::string(candidate), preferred});
    }
    if (end == text.size()) break;
  }
}

}  // namespace

std::span<const AppEntry> coding_apps() { return kApps; }

const AppEntry* coding_app_lookup(std::string_view app_key) {
  const std::size_t slash = app_key.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? app_key : app_key.substr(slash + 1);
  for (const AppEntry& app : kApps) {
    if (base::ascii_iequals(file, app.windows_exe)) return &app;
  }
  return nullptr;
}

std::string_view region_name(FocusKind kind) {
  switch (kind) {
    case FocusKind::chat: return "Chat";
    case FocusKind::terminal: return "Terminal";
    case FocusKind::editor: return "Editor";
    case FocusKind::unknown: break;
  }
  return "Unknown";
}

FocusKind classify_focus_classes(std::span<const std::string> class_lists) {
  const auto lists = class_lists.first(std::min(class_lists.size(), kMaxClassEntries));
  for (const std::string& entry : lists) {
    for (std::string_view name : split_white(entry)) {
      if (contains(kChatClasses, name)) return FocusKind::chat;
    }
  }
  for (const std::string& entry : lists) {
    const auto names = split_white(entry);
    if (std::ranges::any_of(names, [](std::string_view n) { return contains(kTerminalClasses, n); })) {
      return FocusKind::terminal;
    }
    if (std::ranges::any_of(names, [](std::string_view n) { return contains(kEditorClasses, n); })) {
      return FocusKind::editor;
    }
  }
  return FocusKind::unknown;
}

bool is_identifier_like(std::string_view word) {
  if (word.empty() || word.size() > 64) return false;
  if (!std::ranges::all_of(word, is_word_char)) return false;
  if (!(is_alpha(word[0]) || word[0] == '_')) return false;
  if (std::ranges::count_if(word, is_alnum) < 4) return false;
  const std::size_t parts = count_parts(word);
  return parts >= 2 && parts <= 8;
}

bool is_file_name(std::string_view name) {
  if (name.empty() || name.size() > 128 || !std::ranges::all_of(name, is_file_char)) return false;
  if (name[0] == '.') return name.size() >= 2 && is_alnum(name[1]) && !is_extension(name.substr(1));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || !is_extension(name.substr(dot + 1))) return false;
  const std::string_view stem = name.substr(0, dot);
  return !stem.empty() && is_word_char(stem[0]) && std::ranges::any_of(stem, is_alnum);
}

CodingProbe build_coding_probe(const AppEntry& app, std::string_view window_title, std::string_view probe_text,
                               std::span<const std::string> focus_classes) {
  const std::string_view primary = cut_text(window_title, kMaxTextBytes);
  const std::string_view screen = cut_text(probe_text, kMaxTextBytes);
  CodingProbe probe{.app = app.id, .region = classify_focus_classes(focus_classes)};

  std::vector<std::string> keys;
  std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> spellings;
  collect_identifiers(screen, keys, spellings);
  collect_identifiers(primary, keys, spellings);
  for (const std::string& key : keys) {
    const auto& list = spellings[key];
    // max_element keeps the first of equal counts: the spelling seen first.
    const auto best = std::ranges::max_element(list, [](const auto& a, const auto& b) { return a.second < b.second; });
    probe.code_names.push_back(best->first);
  }

  collect_files(primary, true, probe.files);
  collect_files(screen, false, probe.files);
  return probe;
}

}  // namespace zuvo::core::dictation::coding_apps
