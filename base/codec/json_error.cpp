#include "base/codec/json_error.h"

#include <charconv>
#include <cstring>

namespace zuvo::base::codec {

std::string JsonError::text() const {
  if (!has_position()) return message;
  std::string out = message;
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(column);
  return out;
}

JsonError positioned(std::string message, std::string_view text, std::size_t index) {
  if (index > text.size()) index = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* base = text.data();
  for (std::size_t i = 0; i < index;) {
    const void* hit = std::memchr(base + i, '\n', index - i);
    if (hit == nullptr) break;
    std::size_t at = static_cast<const char*>(hit) - base;
    ++line;
    line_start = at + 1;
    i = at + 1;
  }
  return JsonError{std::move(message), line, index - line_start};
}

namespace msg {
namespace {

void append_hex_escape(std::string& out, std::uint32_t cp) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

// Characters that a debug-formatted string literal writes as \u{…} beside the controls.
bool escaped_in_literal(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

}  // namespace

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '\0': out += "\\0"; ++i; continue;
      default: break;
    }
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0 && i + 3 < text.size()) {
      len = 4;
      cp = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
           (text[i + 3] & 0x3Fu);
    } else if (c >= 0xE0 && i + 2 < text.size()) {
      len = 3;
      cp = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
    } else if (c >= 0xC0 && i + 1 < text.size()) {
      len = 2;
      cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
    }
    if (escaped_in_literal(cp)) {
      append_hex_escape(out, cp);
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string float_display(double value) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string out(buf, r.ptr);
  if (out.find('.') == std::string::npos && out.find_first_of("ni") == std::string::npos) out += ".0";
  return out;
}

std::string found_float(double value) { return "floating point `" + float_display(value) + "`"; }
std::string found_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string found_signed(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) {
    out += '`';
    out += names[0];
    out += "`";
  } else if (names.size() == 2) {
    out += '`';
    out += names[0];
    out += "` or `";
    out += names[1];
    out += "`";
  } else {
    out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) out += ", ";
      out += '`';
      out += names[i];
      out += '`';
    }
  }
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  std::string out = "invalid length ";
  out += std::to_string(n);
  out += ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field `";
  out += key;
  out += '`';
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out += key;
  out += '`';
  return out;
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> expected) {
  std::string out = "unknown field `";
  out += key;
  if (expected.empty()) {
    out += "`, there are no fields";
  } else {
    out += "`, expected ";
    out += name_list(expected);
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  std::string out = "unknown variant `";
  out += name;
  if (expected.empty()) {
    out += "`, there are no variants";
  } else {
    out += "`, expected ";
    out += name_list(expected);
  }
  return out;
}

std::string struct_with_elements(std::string_view expecting, std::size_t count) {
  std::string out(expecting);
  out += " with ";
  out += std::to_string(count);
  out += count == 1 ? " element" : " elements";
  return out;
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace msg
}  // namespace zuvo::base::codec
