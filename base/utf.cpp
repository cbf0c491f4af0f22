#include "base/utf.h"

namespace zuvo::base {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;  // kInvalid when the bytes at the position are not a valid sequence
  std::size_t length;   // bytes consumed; for an invalid sequence its maximal subpart (>= 1)
};
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Follows the well-formed byte sequences table of the Unicode standard, so that an invalid
// sequence is cut at its maximal subpart.
Decoded decode_utf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {kInvalid, 1};
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= text.size()) return {kInvalid, i - pos};
    const unsigned char b = byte(i);
    const unsigned char min = k == 0 ? lo : 0x80;
    const unsigned char max = k == 0 ? hi : 0xBF;
    if (b < min || b > max) return {kInvalid, i - pos};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1};
}


bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Converts UTF-16 units; `strict` stops at the first unpaired surrogate and returns false.
template <class UnitAt>
bool utf16_units_to_utf8(std::size_t count, UnitAt unit_at, std::string& out, bool strict) {
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unit_at(i);
    if (is_high_surrogate(u) && i + 1 < count && is_low_surrogate(unit_at(i + 1))) {
      const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(unit_at(i + 1)) - 0xDC00);
      append_utf8(out, cp);
      ++i;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      if (strict) return false;
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // ASCII runs are the common case.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Decoded d = decode_utf8(text, pos);
    if (d.code_point == kInvalid) return false;
    pos += d.length;
  }
  return true;
}

Result<std::u16string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_utf8(text, pos);
    if (d.code_point == kInvalid) {
      return fail("invalid_utf8", "invalid UTF-8 at byte " + std::to_string(pos));
    }
    if (d.code_point >= 0x10000) {
      const char32_t v = d.code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(d.code_point);
    }
    pos += d.length;
  }
  return out;
}

Result<std::string> utf16_to_utf8(std::u16string_view text) {
  std::string out;
  if (!utf16_units_to_utf8(text.size(), [&](std::size_t i) { return text[i]; }, out, true)) {
    return fail("invalid_utf16", "unpaired surrogate");
  }
  return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view text) {
  std::string out;
  utf16_units_to_utf8(text.size(), [&](std::size_t i) { return text[i]; }, out, false);
  return out;
}

std::u16string utf8_to_utf16_lossy(std::string_view text) {
  // A repaired text is valid by construction, so the strict conversion cannot fail.
  return utf8_to_utf16(repair_utf8(text)).value_or(std::u16string());
}

std::string utf16le_bytes_to_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  utf16_units_to_utf8(
      bytes.size() / 2,
      [&](std::size_t i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); }, out,
      false);
  return out;
}

std::string utf16le_bytes_to_utf8_lossy(std::string_view bytes) {
  return utf16le_bytes_to_utf8_lossy(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_utf8(text, pos);
    if (d.code_point == kInvalid) {
      append_utf8(out, kReplacement);
    } else {
      out.append(text.substr(pos, d.length));
    }
    pos += d.length;
  }
  return out;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace zuvo::base
