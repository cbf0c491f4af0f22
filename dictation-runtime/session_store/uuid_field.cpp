#include "dictation-runtime/session_store/uuid_field.h"

#include <string>

namespace zuvo::base::codec {
namespace {
constexpr std::string_view kExpected = "a UUID";
}

bool read_uuid_field(JsonReader& r, base::Uuid& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type(kExpected);
  std::string_view s;
  if (!r.read_string(s)) return false;
  auto parsed = base::Uuid::parse(s);
  if (!parsed) {
    r.fail_custom(msg::invalid_value(msg::found_string(s), kExpected));
    r.fix_position();
    return false;
  }
  out = *parsed;
  return true;
}

bool read_uuid_value(const BodyValue& v, base::Uuid& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string) return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), kExpected));
  auto parsed = base::Uuid::parse(v.s);
  if (!parsed) return ctx.fail(msg::invalid_value(msg::found_string(v.s), kExpected));
  out = *parsed;
  return true;
}

}  // namespace zuvo::base::codec
