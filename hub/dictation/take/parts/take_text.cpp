#include "hub/dictation/take/parts/take_text.h"

#include <array>

namespace zuvo::hub::dictation::take {

namespace {

// The White_Space code points beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t leading_space(std::string_view text) {
  if (text.empty()) return 0;
  if (ascii_space(text.front())) return 1;
  for (auto s : kWideSpaces) {
    if (text.starts_with(s)) return s.size();
  }
  return 0;
}

std::size_t trailing_space(std::string_view text) {
  if (text.empty()) return 0;
  if (ascii_space(text.back())) return 1;
  for (auto s : kWideSpaces) {
    if (text.ends_with(s)) return s.size();
  }
  return 0;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  while (auto n = leading_space(text)) text.remove_prefix(n);
  while (auto n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace zuvo::hub::dictation::take
