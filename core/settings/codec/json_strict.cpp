#include "core/settings/codec/json_strict.h"

#include <string>
#include <unordered_set>

#include "core/settings/codec/json_lexer.h"

namespace zuvo::core::settings::codec {

namespace {

using detail::limit_hit;
using detail::malformed;

// Takes back what one object's members added to the open-member counters, on
// every way out of the object.
class OpenMembers {
 public:
  explicit OpenMembers(StrictCursor& c) : c_(c) {}
  OpenMembers(const OpenMembers&) = delete;
  OpenMembers& operator=(const OpenMembers&) = delete;
  ~OpenMembers() {
    c_.open_member_bytes -= bytes_;
    c_.open_member_count -= count_;
  }

  std::expected<void, JsonError> accept(std::string name) {
    if (c_.open_member_count >= kStrictOpenMemberMaxCount) {
      return limit_hit(JsonErrorCode::member_count);
    }
    if (c_.open_member_bytes + name.size() > kStrictOpenMemberMaxBytes) {
      return limit_hit(JsonErrorCode::member_bytes);
    }
    const std::size_t size = name.size();
    if (!names_.insert(std::move(name)).second) return malformed(JsonErrorCode::duplicate_member);
    c_.open_member_bytes += size;
    c_.open_member_count += 1;
    bytes_ += size;
    count_ += 1;
    return {};
  }

 private:
  StrictCursor& c_;
  std::unordered_set<std::string> names_;
  std::uint64_t bytes_ = 0;
  std::uint64_t count_ = 0;
};

// After the opening quote. With `name` set the decoded text is kept there and
// held to the member-name length limit.
std::expected<void, JsonError> strict_string(StrictCursor& c, std::string* name) {
  const std::string_view in = c.input;
  std::string scratch;
  std::string& out = name ? *name : scratch;
  while (true) {
    if (c.position >= in.size()) return malformed(JsonErrorCode::unterminated_string);
    const auto b = static_cast<unsigned char>(in[c.position]);
    if (b == '"') {
      ++c.position;
      return {};
    }
    if (b < 0x20) return malformed(JsonErrorCode::control_character);
    if (b == '\\') {
      auto next = detail::decode_escape(in, c.position + 1, out);
      if (!next) return std::unexpected(next.error());
      c.position = *next;
    } else {
      const std::size_t len = detail::utf8_sequence_length(in, c.position);
      if (len == 0) return malformed(JsonErrorCode::utf8);
      if (name) out.append(in.substr(c.position, len));
      c.position += len;
    }
    if (name) {
      if (out.size() > kStrictMemberNameMaxBytes) return limit_hit(JsonErrorCode::member_length);
    } else {
      scratch.clear();
    }
  }
}

std::expected<void, JsonError> strict_array(StrictCursor& c, int depth) {
  if (depth >= kJsonMaxDepth) return limit_hit(JsonErrorCode::depth);
  const std::string_view in = c.input;
  ++c.position;
  c.position = detail::skip_whitespace(in, c.position);
  if (c.position < in.size() && in[c.position] == ']') {
    ++c.position;
    return {};
  }
  while (true) {
    if (auto v = check_json_strict(c, depth + 1); !v) return v;
    c.position = detail::skip_whitespace(in, c.position);
    if (c.position >= in.size()) return malformed(JsonErrorCode::syntax);
    const char ch = in[c.position++];
    if (ch == ']') return {};
    if (ch != ',') return malformed(JsonErrorCode::syntax);
  }
}

std::expected<void, JsonError> strict_object(StrictCursor& c, int depth) {
  if (depth >= kJsonMaxDepth) return limit_hit(JsonErrorCode::depth);
  const std::string_view in = c.input;
  ++c.position;
  OpenMembers open(c);
  c.position = detail::skip_whitespace(in, c.position);
  if (c.position < in.size() && in[c.position] == '}') {
    ++c.position;
    return {};
  }
  while (true) {
    c.position = detail::skip_whitespace(in, c.position);
    if (c.position >= in.size() || in[c.position] != '"') return malformed(JsonErrorCode::syntax);
    ++c.position;
    std::string name;
    if (auto s = strict_string(c, &name); !s) return s;
    if (auto a = open.accept(std::move(name)); !a) return a;
    c.position = detail::skip_whitespace(in, c.position);
    if (c.position >= in.size() || in[c.position] != ':') return malformed(JsonErrorCode::syntax);
    ++c.position;
    if (auto v = check_json_strict(c, depth + 1); !v) return v;
    c.position = detail::skip_whitespace(in, c.position);
    if (c.position >= in.size()) return malformed(JsonErrorCode::syntax);
    const char ch = in[c.position++];
    if (ch == '}') return {};
    if (ch != ',') return malformed(JsonErrorCode::syntax);
  }
}

std::expected<void, JsonError> strict_literal(StrictCursor& c, std::string_view word) {
  auto end = detail::scan_literal(c.input, c.position, word);
  if (!end) return std::unexpected(end.error());
  c.position = *end;
  return {};
}

}  // namespace

std::expected<void, JsonError> check_json_strict(StrictCursor& c, int depth) {
  const std::string_view in = c.input;
  c.position = detail::skip_whitespace(in, c.position);
  if (c.position >= in.size()) return malformed(JsonErrorCode::syntax);
  const char ch = in[c.position];
  switch (ch) {
    case '"':
      ++c.position;
      return strict_string(c, nullptr);
    case '[': return strict_array(c, depth);
    case '{': return strict_object(c, depth);
    case 't': return strict_literal(c, "true");
    case 'f': return strict_literal(c, "false");
    case 'n': return strict_literal(c, "null");
    default: break;
  }
  if (ch == '-' || (ch >= '0' && ch <= '9')) {
    auto end = detail::scan_number(in, c.position);
    if (!end) return std::unexpected(end.error());
    c.position = *end;
    return {};
  }
  return malformed(JsonErrorCode::syntax);
}

}  // namespace zuvo::core::settings::codec
