#include "core/settings/codec/json_writer.h"

#include <string_view>

#include "core/settings/codec/json_lexer.h"

namespace zuvo::core::settings::codec {

namespace {

void append_u_escape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  out.push_back(kHex[(unit >> 12) & 0xF]);
  out.push_back(kHex[(unit >> 8) & 0xF]);
  out.push_back(kHex[(unit >> 4) & 0xF]);
  out.push_back(kHex[unit & 0xF]);
}

char32_t decode_utf8(std::string_view s, std::size_t pos, std::size_t len) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  switch (len) {
    case 2: return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3: return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    default:
      return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
             (b(3) & 0x3Fu);
  }
}

void write_string(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      ++pos;
      switch (b) {
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        case '\\': out += "\\\\"; continue;
        case '"': case '&': case '\'': case '+': case '<': case '>': case '`': case 0x7F:
          append_u_escape(out, b);
          continue;
        default:
          if (b < 0x20) {
            append_u_escape(out, b);
          } else {
            out.push_back(static_cast<char>(b));
          }
          continue;
      }
    }
    const std::size_t len = detail::utf8_sequence_length(s, pos);
    if (len == 0) {
      // Only a value built in code can hold bad UTF-8; keep the output valid JSON.
      append_u_escape(out, 0xFFFD);
      ++pos;
      continue;
    }
    const char32_t cp = decode_utf8(s, pos, len);
    pos += len;
    if (cp >= 0x10000) {
      append_u_escape(out, 0xD800 + ((cp - 0x10000) >> 10));
      append_u_escape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      append_u_escape(out, cp);
    }
  }
  out.push_back('"');
}

class Writer {
 public:
  Writer(bool pretty, bool crlf) : pretty_(pretty), newline_(crlf ? "\r\n" : "\n") {}

  void value(const SettingsValue& v, int depth) {
    switch (v.kind()) {
      case SettingsKind::Null: out_ += "null"; return;
      case SettingsKind::Bool: out_ += *v.as_bool() ? "true" : "false"; return;
      case SettingsKind::Number: out_ += *v.number_text(); return;
      case SettingsKind::String: write_string(out_, *v.as_string()); return;
      case SettingsKind::Array: {
        const SettingsArray& elements = *v.as_array();
        if (elements.empty()) {
          out_ += "[]";
          return;
        }
        out_.push_back('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
          if (i > 0) out_.push_back(',');
          line(depth + 1);
          value(elements[i], depth + 1);
        }
        line(depth);
        out_.push_back(']');
        return;
      }
      case SettingsKind::Object: {
        const SettingsObject& members = *v.as_object();
        if (members.empty()) {
          out_ += "{}";
          return;
        }
        out_.push_back('{');
        for (std::size_t i = 0; i < members.size(); ++i) {
          if (i > 0) out_.push_back(',');
          line(depth + 1);
          write_string(out_, members[i].name);
          out_ += pretty_ ? ": " : ":";
          value(members[i].value, depth + 1);
        }
        line(depth);
        out_.push_back('}');
        return;
      }
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void line(int levels) {
    if (!pretty_) return;
    out_ += newline_;
    out_.append(static_cast<std::size_t>(levels) * 2, ' ');
  }

  bool pretty_;
  std::string_view newline_;
  std::string out_;
};

}  // namespace

std::string write_settings_json_compact(const SettingsValue& value) {
  Writer w(false, false);
  w.value(value, 0);
  return w.take();
}

std::string write_settings_json_pretty(const SettingsValue& value, bool crlf) {
  Writer w(true, crlf);
  w.value(value, 0);
  return w.take();
}

}  // namespace zuvo::core::settings::codec
