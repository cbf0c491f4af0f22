#pragma once
// Sync counters: sequences, generations, clocks, revisions, ordinals and epochs. A counter holds
// 0 ..= 2^63-1 and travels in JSON as a canonical decimal string ("0", "7", "120"; never "007",
// "+7" or "7.0"). `Either` is a counter that also reads from a plain JSON integer and is written
// as a number. Pure and thread-safe.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "core/sync/sync_error.h"

namespace zuvo::core::sync {

class Counter {
 public:
  static constexpr std::uint64_t kMax = 9223372036854775807ull;

  constexpr Counter() = default;
  constexpr std::uint64_t value() const { return value_; }
  friend constexpr auto operator<=>(Counter, Counter) = default;

 private:
  friend SyncResult<Counter> counter_new(std::uint64_t value);
  friend std::expected<Counter, std::string> counter_from_decimal_string(std::string_view text);
  constexpr explicit Counter(std::uint64_t v) : value_(v) {}
  std::uint64_t value_ = 0;
};

// Above 2^63-1: "counter_overflow".
SyncResult<Counter> counter_new(std::uint64_t value);
// At 2^63-1: "counter_overflow"; the counter given is left as it was.
SyncResult<Counter> counter_next(Counter counter);

// The canonical decimal text, checked in this order: shape ("counter must be a canonical
// decimal string"), 64-bit range ("number too large to fit in target type"), 2^63-1
// ("counter_overflow"). The error is the message.
std::expected<Counter, std::string> counter_from_decimal_string(std::string_view text);

// From a parsed value: not a string gives "invalid type: <found>, expected a string".
base::codec::CodecResult<Counter> counter_from_json_value(const nlohmann::json& value);
nlohmann::json counter_to_json_value(Counter counter);
std::string counter_to_string(Counter counter);

// Field readers and writer on the shared JSON reader and writer.
bool counter_deserialize(base::codec::JsonReader& r, Counter& out);
bool counter_from_value(const base::codec::BodyValue& v, Counter& out, base::codec::ValueCtx& ctx);
void counter_serialize(Counter counter, base::codec::JsonWriter& w);

// The counter in either form: a non-negative JSON integer or a canonical decimal string.
struct Either {
  Counter counter;
  friend constexpr auto operator<=>(Either, Either) = default;
};

inline constexpr std::string_view kEitherMismatch = "data did not match any variant of untagged enum Either";

bool either_deserialize(base::codec::JsonReader& r, Either& out);
bool either_from_value(const base::codec::BodyValue& v, Either& out, base::codec::ValueCtx& ctx);
base::codec::CodecResult<Either> either_from_json_value(const nlohmann::json& value);

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <>
struct Codec<core::sync::Counter> {
  static bool read(JsonReader& r, core::sync::Counter& v) { return core::sync::counter_deserialize(r, v); }
  static bool read_value(const BodyValue& b, core::sync::Counter& v, ValueCtx& c) {
    return core::sync::counter_from_value(b, v, c);
  }
  static void write(JsonWriter& w, core::sync::Counter v) { core::sync::counter_serialize(v, w); }
};

template <>
struct Codec<core::sync::Either> {
  static bool read(JsonReader& r, core::sync::Either& v) { return core::sync::either_deserialize(r, v); }
  static bool read_value(const BodyValue& b, core::sync::Either& v, ValueCtx& c) {
    return core::sync::either_from_value(b, v, c);
  }
  static void write(JsonWriter& w, core::sync::Either v) { w.unsigned_int(v.counter.value()); }
};

}  // namespace zuvo::base::codec
