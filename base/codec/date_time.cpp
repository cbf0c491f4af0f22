#include "base/codec/date_time.h"

#include <expected>

#include "base/time.h"

namespace zuvo::base::codec {

std::expected<DateTime, std::string> parse_date_time(std::string_view text) {
  auto ms = parse_rfc3339(text);
  if (!ms) return std::unexpected(ms.error().message.empty() ? ms.error().code : ms.error().message);
  DateTime out{*ms, 0};
  // The parser has checked the form: a numeric offset is the last six bytes.
  if (char z = text.back(); z != 'Z' && z != 'z') {
    std::string_view off = text.substr(text.size() - 6);
    int minutes = ((off[1] - '0') * 10 + (off[2] - '0')) * 60 + (off[4] - '0') * 10 + (off[5] - '0');
    out.offset_minutes = off[0] == '-' ? -minutes : minutes;
  }
  return out;
}

std::string format_date_time(const DateTime& v) {
  const std::int64_t local = v.unix_ms + std::int64_t{v.offset_minutes} * 60'000;
  std::string text = local % 1000 == 0 ? format_rfc3339(local) : format_rfc3339_ms(local);
  if (v.offset_minutes == 0) return text;
  text.pop_back();  // the 'Z'
  const int m = v.offset_minutes < 0 ? -v.offset_minutes : v.offset_minutes;
  text += v.offset_minutes < 0 ? '-' : '+';
  text += static_cast<char>('0' + m / 600);
  text += static_cast<char>('0' + m / 60 % 10);
  text += ':';
  text += static_cast<char>('0' + m % 60 / 10);
  text += static_cast<char>('0' + m % 10);
  return text;
}

bool read_date_time_field(JsonReader& r, DateTime& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type(kDateTimeExpected);
  std::string_view s;
  if (!r.read_string(s)) return false;
  auto v = parse_date_time(s);
  if (!v) {
    r.fail_custom(std::move(v.error()));
    r.fix_position();
    return false;
  }
  out = *v;
  return true;
}

bool read_date_time_value(const BodyValue& v, DateTime& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string) return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), kDateTimeExpected));
  auto d = parse_date_time(v.s);
  if (!d) return ctx.fail(std::move(d.error()));
  out = *d;
  return true;
}

}  // namespace zuvo::base::codec
