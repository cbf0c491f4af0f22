#pragma once
// The strict JSON text reader under every record read: a pull reader over bytes that tracks the
// position, a nesting budget (128 for a document: at most 127 open arrays and objects) and one
// scratch buffer for strings that need decoding. Whitespace is exactly space, tab, LF and CR.
//
// Every call returns false on failure and leaves the error in the reader; the first failure
// stands. Errors made by record logic (missing field, invalid type …) start without a position
// and get one from the innermost enclosing value reader (`fix_position`), as the messages expect.
// Not thread-safe; one reader per read. The text must outlive the reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/codec/json_error.h"

namespace zuvo::base::codec {

struct JsonNumber {
  enum class Kind : std::uint8_t { unsigned_int, negative_int, floating };
  Kind kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string found() const;  // "integer `5`", "floating point `1.5`"
};

class JsonReader {
 public:
  // `validate_utf8`: the text is plain bytes whose string values must be valid UTF-8 (false when
  // the text is already known to be valid UTF-8).
  explicit JsonReader(std::string_view text, bool validate_utf8 = true, int depth_budget = 128)
      : text_(text), validate_utf8_(validate_utf8), depth_(depth_budget) {}

  // Skips whitespace; the next byte, or -1 at the end of the text.
  int peek_ws() {
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++pos_;
    }
    return -1;
  }
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  void eat() { ++pos_; }
  std::size_t index() const { return pos_; }
  std::string_view text() const { return text_; }

  // Nesting budget: `enter` before eating `[` or `{` ("recursion limit exceeded"), `leave` after.
  bool enter() {
    if (--depth_ == 0) {
      ++depth_;
      return fail_peek(msg::kRecursionLimit);
    }
    return true;
  }
  void leave() { ++depth_; }

  // At `"` (not yet eaten): reads one string. The view stays valid until the next string read.
  bool read_string(std::string_view& out);
  // At `"`: reads a string with no escape sequence, as it stands in the text; false (no error
  // set) when it holds an escape, with `had_escape` true and the decoded text in `out`.
  bool read_string_in_place(std::string_view& out, bool& had_escape);
  // After the first byte of a literal has been eaten: the rest must follow ("expected ident").
  bool parse_ident(std::string_view rest);
  // At `-` or a digit: one number.
  bool read_number(JsonNumber& out);
  // Reads and drops one value of any kind; its containers take no nesting budget.
  bool skip_value();
  // Whitespace then `:`.
  bool parse_colon();

  // Element and member steps of arrays and objects. 1: a value or key follows (at `"` for a
  // key); 0: the closing byte is next (not eaten); -1: failed.
  int next_element(bool& first);
  int next_key(bool& first);
  // After an array's or object's content: checks and eats the closing byte. When `ok` is false
  // the content already failed: only the reader's position moves as the check would, and false
  // is returned.
  bool end_seq(bool ok);
  bool end_map(bool ok);
  // After the whole value of a document: only whitespace may remain.
  bool finish();

  // Failures. `fail` puts the position at the next unread byte's index (the last byte read),
  // `fail_peek` at the byte about to be read; `fail_custom` leaves it to `fix_position`.
  bool fail(std::string_view reason);
  bool fail_peek(std::string_view reason);
  bool fail_custom(std::string message);
  // The next value is of the wrong kind: reads a scalar through to name it, then fails with
  // "invalid type: <found>, expected <expected>" (or "expected value" for a byte that starts none).
  bool fail_invalid_type(std::string_view expected);
  void fix_position() {
    if (!err_has_pos_) {
      err_has_pos_ = true;
      err_index_ = pos_;
    }
  }

  bool failed() const { return failed_; }
  JsonError error() const;

 private:
  bool parse_escape();
  bool parse_unicode_escape();
  bool decode_hex(std::uint32_t& out);
  bool parse_decimal_or_exponent(bool negative, std::size_t start, JsonNumber& out);
  bool skip_string();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool validate_utf8_;
  int depth_;
  std::string scratch_;

  bool failed_ = false;
  bool err_has_pos_ = false;
  std::size_t err_index_ = 0;
  std::string err_message_;
};

// True when `text` is well-formed UTF-8.
bool valid_utf8(std::string_view text);

}  // namespace zuvo::base::codec
