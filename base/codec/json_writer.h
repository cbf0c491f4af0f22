#pragma once
// The JSON text writer of records and values: compact (no whitespace) or pretty (two-space
// indent, ": " after keys, empty containers as [] and {}). Strings escape `"`, `\`, \b \t \n \f
// \r and other bytes below 0x20 as \u00xx; everything else, `/`, DEL and non-ASCII included, is
// written as it stands. Floats use the shortest round-trip digits ("1.0", "1e300"); non-finite
// floats are written as null. Not thread-safe; appends to the caller's string.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::base::codec {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Inside an object: the next member's key; its value follows with one value call.
  void key(std::string_view k);

  void null();
  void boolean(bool v);
  void unsigned_int(std::uint64_t v);
  void signed_int(std::int64_t v);
  void floating(double v);
  void string(std::string_view v);

 private:
  void before_value();
  void newline_indent();

  std::string& out_;
  bool pretty_;
  bool after_key_ = false;
  std::vector<bool> first_;  // per open container: nothing written in it yet
};

// `"` + escaped text + `"`. Some stored formats also write "/" as "\/" (`escape_slash`).
void append_json_string(std::string& out, std::string_view text, bool escape_slash = false);
// Shortest round-trip digits: "1.0", "0.25", "1e300", "1.5e-7"; non-finite as "null".
void append_json_float(std::string& out, double value);

}  // namespace zuvo::base::codec
