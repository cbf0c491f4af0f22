#include "base/codec/tagged.h"

namespace zuvo::base::codec {

std::string variant_display_name(std::string_view enum_name, std::string_view spelling) {
  std::string out(enum_name);
  out += "::";
  bool upper = true;
  for (char c : spelling) {
    if (c == '_' || c == '-') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

namespace {

std::string unit_variant(std::string_view enum_name, std::string_view spelling) {
  return "unit variant " + variant_display_name(enum_name, spelling);
}

}  // namespace

bool read_no_content(JsonReader& r, std::string_view enum_name, std::string_view spelling) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != 'n') return r.fail_invalid_type(unit_variant(enum_name, spelling));
  r.eat();
  return r.parse_ident("ull");
}

bool read_no_content_value(const BodyValue& v, std::string_view enum_name, std::string_view spelling,
                           ValueCtx& ctx) {
  if (v.kind == BodyValue::Kind::null) return true;
  return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), unit_variant(enum_name, spelling)));
}

std::string other_member_message(std::string_view key, const EnvelopeSpec& spec) {
  std::string expected = "\"";
  expected += spec.tag_key;
  expected += "\" or \"";
  expected += spec.content_key;
  expected += '"';
  return msg::invalid_value(msg::found_string(key), expected);
}

std::string adjacently_tagged(std::string_view name) { return "adjacently tagged enum " + std::string(name); }

}  // namespace zuvo::base::codec
