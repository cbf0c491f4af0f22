#include "desktop/history_windows/page_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zuvo::desktop::history_windows {

namespace {

bool white_at(std::string_view text, std::int32_t start, std::int32_t& end) {
  UChar32 c = 0;
  std::int32_t i = start;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
  end = i;
  return c >= 0 && u_isUWhiteSpace(c);
}

}  // namespace

std::string_view trim_text(std::string_view text) {
  std::int32_t next = 0;
  while (!text.empty() && white_at(text, 0, next)) text.remove_prefix(static_cast<std::size_t>(next));
  while (!text.empty()) {
    // Step back to the start of the last character.
    auto start = static_cast<std::int32_t>(text.size()) - 1;
    while (start > 0 && (static_cast<unsigned char>(text[static_cast<std::size_t>(start)]) & 0xC0) == 0x80) --start;
    if (!white_at(text, start, next) || next != static_cast<std::int32_t>(text.size())) break;
    text.remove_suffix(text.size() - static_cast<std::size_t>(start));
  }
  return text;
}

std::string lower_text(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string_view path_base_name(std::string_view path) {
  const auto at = path.find_last_of("\\/");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

const std::string* text_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

const nlohmann::json* object_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  if (it == value.end() || !it->is_object()) return nullptr;
  return &*it;
}

}  // namespace zuvo::desktop::history_windows
