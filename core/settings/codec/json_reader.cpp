#include "core/settings/codec/json_reader.h"

#include <utility>

#include "core/settings/codec/json_lexer.h"

namespace zuvo::core::settings::codec {

namespace {

using detail::malformed;
using detail::skip_whitespace;

// Recursive descent over text already known to be UTF-8; depth bounds the recursion.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::size_t pos() const { return pos_; }

  std::expected<SettingsValue, JsonError> value(int depth) {
    pos_ = skip_whitespace(in_, pos_);
    if (pos_ >= in_.size()) return malformed(JsonErrorCode::syntax);
    switch (in_[pos_]) {
      case '"': {
        ++pos_;
        auto s = string();
        if (!s) return std::unexpected(s.error());
        return SettingsValue::string(std::move(*s));
      }
      case '[': return array(depth);
      case '{': return object(depth);
      case 't': return literal("true", SettingsValue::boolean(true));
      case 'f': return literal("false", SettingsValue::boolean(false));
      case 'n': return literal("null", SettingsValue::null());
      default: break;
    }
    const char c = in_[pos_];
    if (c == '-' || (c >= '0' && c <= '9')) {
      auto end = detail::scan_number(in_, pos_);
      if (!end) return std::unexpected(end.error());
      SettingsValue n = SettingsValue::number(std::string(in_.substr(pos_, *end - pos_)));
      pos_ = *end;
      return n;
    }
    return malformed(JsonErrorCode::syntax);
  }

 private:
  std::expected<SettingsValue, JsonError> literal(std::string_view word, SettingsValue v) {
    auto end = detail::scan_literal(in_, pos_, word);
    if (!end) return std::unexpected(end.error());
    pos_ = *end;
    return v;
  }

  // After the opening quote; leaves the position after the closing quote.
  std::expected<std::string, JsonError> string() {
    std::string out;
    while (true) {
      const std::size_t start = pos_;
      while (pos_ < in_.size()) {
        const auto b = static_cast<unsigned char>(in_[pos_]);
        if (b == '"' || b == '\\' || b < 0x20) break;
        ++pos_;
      }
      out.append(in_.substr(start, pos_ - start));
      if (pos_ >= in_.size()) return malformed(JsonErrorCode::unterminated_string);
      const char c = in_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c != '\\') return malformed(JsonErrorCode::control_character);
      auto next = detail::decode_escape(in_, pos_ + 1, out);
      if (!next) return std::unexpected(next.error());
      pos_ = *next;
    }
  }

  std::expected<SettingsValue, JsonError> array(int depth) {
    if (depth >= kJsonMaxDepth) return detail::limit_hit(JsonErrorCode::depth);
    ++pos_;
    SettingsArray elements;
    pos_ = skip_whitespace(in_, pos_);
    if (pos_ < in_.size() && in_[pos_] == ']') {
      ++pos_;
      return SettingsValue::array();
    }
    while (true) {
      auto element = value(depth + 1);
      if (!element) return std::unexpected(element.error());
      elements.push_back(std::move(*element));
      pos_ = skip_whitespace(in_, pos_);
      if (pos_ >= in_.size()) return malformed(JsonErrorCode::syntax);
      const char c = in_[pos_++];
      if (c == ']') return SettingsValue::array(std::move(elements));
      if (c != ',') return malformed(JsonErrorCode::syntax);
    }
  }

  std::expected<SettingsValue, JsonError> object(int depth) {
    if (depth >= kJsonMaxDepth) return detail::limit_hit(JsonErrorCode::depth);
    ++pos_;
    SettingsObject members;
    pos_ = skip_whitespace(in_, pos_);
    if (pos_ < in_.size() && in_[pos_] == '}') {
      ++pos_;
      return SettingsValue::object();
    }
    while (true) {
      pos_ = skip_whitespace(in_, pos_);
      if (pos_ >= in_.size() || in_[pos_] != '"') return malformed(JsonErrorCode::syntax);
      ++pos_;
      auto name = string();
      if (!name) return std::unexpected(name.error());
      pos_ = skip_whitespace(in_, pos_);
      if (pos_ >= in_.size() || in_[pos_] != ':') return malformed(JsonErrorCode::syntax);
      ++pos_;
      auto member = value(depth + 1);
      if (!member) return std::unexpected(member.error());
      members.push_back(SettingsMember{std::move(*name), std::move(*member)});
      pos_ = skip_whitespace(in_, pos_);
      if (pos_ >= in_.size()) return malformed(JsonErrorCode::syntax);
      const char c = in_[pos_++];
      if (c == '}') return SettingsValue::object(std::move(members));
      if (c != ',') return malformed(JsonErrorCode::syntax);
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<SettingsValue, JsonError> read_json_document(std::string_view bytes,
                                                           std::size_t max_bytes) {
  if (bytes.size() > max_bytes) return detail::limit_hit(JsonErrorCode::document_bytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) return malformed(JsonErrorCode::bom);
  if (!detail::is_valid_utf8(bytes)) return malformed(JsonErrorCode::utf8);
  Reader reader(bytes);
  auto value = reader.value(0);
  if (!value) return value;
  if (skip_whitespace(bytes, reader.pos()) != bytes.size()) {
    return malformed(JsonErrorCode::trailing_bytes);
  }
  return value;
}

std::expected<SettingsValue, JsonError> read_settings_json(std::string_view bytes) {
  return read_json_document(bytes, kSettingsDocumentMaxBytes);
}

}  // namespace zuvo::core::settings::codec
