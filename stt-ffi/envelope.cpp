#include "stt-ffi/envelope.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace zuvo::stt_ffi {
namespace {

constexpr std::string_view kInteriorNul =
    R"({"ok":false,"error":{"kind":"EngineFailure","message":"interior NUL"}})";
// The reader refuses the value that would use up a budget of 128 levels.
constexpr int kMaxDepth = 127;

// Line and column (both from 1) of the byte at `offset`.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// Offset of the bracket that nests deeper than the reader allows, if any. Strings
// are skipped so that brackets inside them do not count.
std::optional<std::size_t> too_deep_at(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// The reader's own description without its prefix and position.
std::string parse_fault_description(const char* what) {
  std::string_view text(what);
  if (const auto pos = text.find(": "); pos != std::string_view::npos) text.remove_prefix(pos + 2);
  return std::string(text);
}

}  // namespace

std::string write_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

char* to_c_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) text = kInteriorNul;
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) std::abort();
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

char* stt_ok_envelope(const Json& result) {
  Json envelope = Json::object();
  envelope["ok"] = true;
  envelope["result"] = result;
  return to_c_text(write_json(envelope));
}

char* stt_error_envelope(std::string_view kind, std::string_view message, const Json& details) {
  Json error = Json::object();
  error["kind"] = kind;
  error["message"] = message;
  if (details.is_object()) {
    for (const auto& [name, value] : details.items()) {
      if (name == "kind" || name == "message") continue;
      error[name] = value;
    }
  }
  Json envelope = Json::object();
  envelope["error"] = std::move(error);
  envelope["ok"] = false;
  return to_c_text(write_json(envelope));
}

std::string describe_invalid_utf8(std::string_view bytes) {
  const auto cont = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      width = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      width = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= bytes.size()) {
        return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      }
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      const bool fits = k == 1 ? (c >= lo && c <= hi) : cont(c);
      if (!fits) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
    }
    i += width;
  }
  return {};
}

std::variant<std::string_view, char*> read_text_argument(const char* text) {
  if (text == nullptr) return stt_error_envelope("InvalidArgument", "null string argument");
  const std::string_view view(text);
  if (auto fault = describe_invalid_utf8(view); !fault.empty()) {
    return stt_error_envelope("InvalidArgument", "invalid UTF-8: " + fault);
  }
  return view;
}

std::variant<Json, char*> read_json_argument(const char* text) {
  auto read = read_text_argument(text);
  if (auto* answer = std::get_if<char*>(&read)) return *answer;
  const auto view = std::get<std::string_view>(read);
  if (const auto at = too_deep_at(view)) {
    const auto [line, column] = line_column(view, *at + 1);
    return stt_error_envelope(
        "InvalidArgument",
        fmt::format("invalid JSON: recursion limit exceeded at line {} column {}", line, column));
  }
  try {
    return Json::parse(view);
  } catch (const Json::parse_error& e) {
    const auto [line, column] = line_column(view, e.byte);
    return stt_error_envelope("InvalidArgument",
                              fmt::format("invalid JSON: {} at line {} column {}",
                                          parse_fault_description(e.what()), line, column));
  }
}

char* guard_export(const std::function<char*()>& body) noexcept {
  try {
    return body();
  } catch (...) {
    return stt_error_envelope("EngineFailure", "panic across FFI boundary");
  }
}

}  // namespace zuvo::stt_ffi
