#pragma once
// A parsed JSON value that keeps objects as written: members in text order, repeated keys kept.
// Buffered bodies of tagged envelopes are held in it, and record value readers run over it.
// Also the conversions to and from the project's value type (nlohmann::json, declared only).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/json_error.h"

namespace zuvo::base::codec {

class JsonReader;

struct BodyValue {
  enum class Kind : std::uint8_t { null, boolean, unsigned_int, negative_int, floating, string, array, object };
  using Member = std::pair<std::string, BodyValue>;

  Kind kind = Kind::null;
  bool b = false;
  std::uint64_t u = 0;  // unsigned_int
  std::int64_t i = 0;   // negative_int
  double f = 0;         // floating
  std::string s;
  std::vector<BodyValue> items;  // array
  std::vector<Member> members;   // object, in text order

  friend bool operator==(const BodyValue&, const BodyValue&) = default;
};

// How value readers word what they find and how strict they are.
enum class ValueFlavor : std::uint8_t {
  value,     // a parsed value (sorted keys, merged repeats): null is "unit value"
  buffered,  // a buffered body: null is "null", enum content may be {}
};

// Error sink of the value readers; value errors carry no position.
struct ValueCtx {
  ValueFlavor flavor = ValueFlavor::value;
  std::string error;
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
};

// "unit value"/"null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe(const BodyValue& v, ValueFlavor flavor);

// Reads one value of any kind from text, under the nesting budget.
bool read_body_value(JsonReader& r, BodyValue& out);
// A whole text as one value (trailing characters refused).
CodecResult<BodyValue> parse_body_value(std::string_view text);

BodyValue body_from_json(const nlohmann::json& value);
// Repeated keys: the later value wins.
nlohmann::json body_to_json(const BodyValue& value);

}  // namespace zuvo::base::codec
