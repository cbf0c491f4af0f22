#include "desktop/my_words_windows/word_lists.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "desktop/my_words_windows/word_text.h"

namespace zuvo::desktop::my_words_windows {
namespace {

constexpr std::size_t kKeptLines = 400;
constexpr std::size_t kShownLines = 150;
constexpr std::uint64_t kSlowMs = 1000;

// Decodes one UTF-8 character at `i`; invalid bytes read as themselves, one byte long.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = c < 0x80 ? 1 : c >> 5 == 0x6 ? 2 : c >> 4 == 0xe ? 3 : c >> 3 == 0x1e ? 4 : 1;
  if (i + len > s.size() || len == 1) {
    len = 1;
    return c;
  }
  char32_t cp = c & (0xff >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  return cp;
}

bool word_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e) ||
         c == 0x201c || c == 0x201d || c == 0x2018 || c == 0x2019 || c == 0x2026;
}

// The length of the last UTF-8 character of `s`.
std::size_t last_char_len(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && s.size() - i < 4 && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) --i;
  return s.size() - i;
}

}  // namespace

std::string key_display_name(std::uint32_t code) {
  switch (code) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Insert";
    case 46: return "Delete";
    case 91: return "Left Win";
    case 92: return "Right Win";
    case 160: return "Left Shift";
    case 161: return "Right Shift";
    case 162: return "Left Ctrl";
    case 163: return "Right Ctrl";
    case 164: return "Left Alt";
    case 165: return "Right Alt";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: break;
  }
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) return std::string(1, static_cast<char>(code));
  if (code >= 96 && code <= 105) return "Num" + std::to_string(code - 96);
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  return fmt::format("VK 0x{:02X}", code);
}

void RecentStageLines::remember(std::int64_t time_ms, std::string_view stage, std::string_view detail, bool timed,
                                std::uint64_t duration_ms) {
  const std::string lowered = lower_text(stage);
  StageLine line{time_ms,
                 std::string(stage),
                 std::string(detail),
                 timed,
                 duration_ms,
                 lowered.find("inject") == std::string::npos && lowered.find("type") == std::string::npos,
                 timed && duration_ms > kSlowMs};
  std::lock_guard lock(mu_);
  lines_.push_front(std::move(line));
  while (lines_.size() > kKeptLines) lines_.pop_back();
}

std::vector<StageLine> RecentStageLines::recent() const {
  std::lock_guard lock(mu_);
  const auto n = static_cast<std::ptrdiff_t>(std::min(kShownLines, lines_.size()));
  return {lines_.begin(), lines_.begin() + n};
}

void RecentStageLines::clear() {
  std::lock_guard lock(mu_);
  lines_.clear();
}

RecentStageLines& recent_stage_lines_list() {
  static RecentStageLines lines;
  return lines;
}

void remember_stage_line(std::int64_t time_ms, std::string_view stage, std::string_view detail, bool timed,
                         std::uint64_t duration_ms) {
  recent_stage_lines_list().remember(time_ms, stage, detail, timed, duration_ms);
}

std::vector<StageLine> recent_stage_lines() { return recent_stage_lines_list().recent(); }

void clear_recent_stage_lines() { recent_stage_lines_list().clear(); }

std::string_view trim_word_punctuation(std::string_view word) {
  std::size_t len = 0;
  while (!word.empty() && word_punctuation(decode_at(word, 0, len))) word.remove_prefix(len);
  while (!word.empty()) {
    const std::size_t n = last_char_len(word);
    if (!word_punctuation(decode_at(word, word.size() - n, len)) || len != n) break;
    word.remove_suffix(n);
  }
  return word;
}

std::vector<std::string> words_of_text(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    // A piece runs up to the next white space; trim_text finds white space the Unicode way.
    std::size_t start = i;
    std::size_t len = 0;
    while (start < text.size() && trim_text(text.substr(start, (decode_at(text, start, len), len))).empty()) start += len;
    std::size_t end = start;
    while (end < text.size() && !trim_text(text.substr(end, (decode_at(text, end, len), len))).empty()) end += len;
    if (start >= text.size()) break;
    std::string word = lower_text(trim_word_punctuation(text.substr(start, end - start)));
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    i = end;
  }
  return words;
}

std::optional<std::string> synced_field_text(const nlohmann::json& fields, std::string_view name) {
  if (!fields.is_object()) return std::nullopt;
  const auto it = fields.find(name);
  if (it == fields.end() || !it->is_object()) return std::nullopt;
  const auto state = it->find("state");
  const auto value = it->find("value");
  if (state == it->end() || *state != "value" || value == it->end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace zuvo::desktop::my_words_windows
