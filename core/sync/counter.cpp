#include "core/sync/counter.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {

namespace codec = base::codec;

namespace {
constexpr std::string_view kNotCanonical = "counter must be a canonical decimal string";
constexpr std::string_view kOverflow = "counter_overflow";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
}  // namespace

SyncResult<Counter> counter_new(std::uint64_t value) {
  if (value > Counter::kMax) return std::unexpected(sync_error_from_code(kOverflow));
  return Counter(value);
}

SyncResult<Counter> counter_next(Counter counter) { return counter_new(counter.value() + 1); }

std::expected<Counter, std::string> counter_from_decimal_string(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::unexpected(std::string(kNotCanonical));
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(std::string(kNotCanonical));
  }
  std::uint64_t value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc{}) return std::unexpected(std::string(kTooLarge));
  if (value > Counter::kMax) return std::unexpected(std::string(kOverflow));
  return Counter(value);
}

std::string counter_to_string(Counter counter) { return std::to_string(counter.value()); }

bool counter_deserialize(codec::JsonReader& r, Counter& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(codec::msg::kEofValue);
  if (c != '"') return r.fail_invalid_type("a string");
  std::string_view text;
  if (!r.read_string(text)) return false;
  auto counter = counter_from_decimal_string(text);
  // Positioned by the enclosing reader, as every check made after a token is read.
  if (!counter) return r.fail_custom(std::move(counter.error()));
  out = *counter;
  return true;
}

bool counter_from_value(const codec::BodyValue& v, Counter& out, codec::ValueCtx& ctx) {
  if (v.kind != codec::BodyValue::Kind::string)
    return ctx.fail(codec::msg::invalid_type(codec::describe(v, ctx.flavor), "a string"));
  auto counter = counter_from_decimal_string(v.s);
  if (!counter) return ctx.fail(std::move(counter.error()));
  out = *counter;
  return true;
}

codec::CodecResult<Counter> counter_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<Counter>(value);
}

nlohmann::json counter_to_json_value(Counter counter) { return counter_to_string(counter); }

void counter_serialize(Counter counter, codec::JsonWriter& w) { w.string(counter_to_string(counter)); }

bool either_from_value(const codec::BodyValue& v, Either& out, codec::ValueCtx& ctx) {
  if (v.kind == codec::BodyValue::Kind::unsigned_int) {
    if (v.u > Counter::kMax) return ctx.fail(std::string(kOverflow));
    out.counter = *counter_new(v.u);
    return true;
  }
  if (v.kind == codec::BodyValue::Kind::string) {
    if (auto counter = counter_from_decimal_string(v.s)) {
      out.counter = *counter;
      return true;
    }
  }
  return ctx.fail(std::string(kEitherMismatch));
}

bool either_deserialize(codec::JsonReader& r, Either& out) {
  codec::BodyValue held;
  if (!codec::read_body_value(r, held)) return false;
  codec::ValueCtx ctx;
  if (!either_from_value(held, out, ctx)) return r.fail_custom(std::move(ctx.error));
  return true;
}

codec::CodecResult<Either> either_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<Either>(value);
}

}  // namespace zuvo::core::sync
