#include "base/codec/codec.h"

namespace zuvo::base::codec {
namespace {

bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// Decodes `text` as exactly one Unicode scalar value.
bool single_char(std::string_view text, char32_t& out) {
  if (text.empty()) return false;
  auto c = static_cast<unsigned char>(text[0]);
  std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (text.size() != len) return false;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  out = cp;
  return true;
}

bool match_spelling(const EnumSpec& spec, std::string_view name, int& variant) {
  for (std::size_t i = 0; i < spec.spellings.size(); ++i) {
    if (spec.spellings[i] == name) {
      variant = static_cast<int>(i);
      return true;
    }
  }
  for (const auto& alias : spec.aliases) {
    if (alias.spelling == name) {
      variant = alias.variant;
      return true;
    }
  }
  if (spec.catch_all >= 0) {
    variant = spec.catch_all;
    return true;
  }
  return false;
}

// A failure found by a value check after its token was read: positioned just after the token.
bool fail_here(JsonReader& r, std::string message) {
  r.fail_custom(std::move(message));
  r.fix_position();
  return false;
}

}  // namespace

int open_container(JsonReader& r, char open, std::string_view expected) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue), -1;
  if (c != open) return r.fail_invalid_type(expected), -1;
  if (!r.enter()) return -1;
  r.eat();
  return 1;
}

std::string long_array_message(std::size_t length, std::size_t taken, ValueFlavor flavor) {
  if (flavor == ValueFlavor::buffered) return msg::invalid_length(length, msg::elements_in_sequence(taken));
  return msg::invalid_length(length, "fewer elements in array");
}

bool read_text_field(JsonReader& r, std::string& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type("a string");
  std::string_view s;
  if (!r.read_string(s)) return false;
  out.assign(s);
  return true;
}

bool read_text_value(const BodyValue& v, std::string& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string) return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "a string"));
  out = v.s;
  return true;
}

bool read_bool_field(JsonReader& r, bool& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c == 't') {
    r.eat();
    out = true;
    return r.parse_ident("rue");
  }
  if (c == 'f') {
    r.eat();
    out = false;
    return r.parse_ident("alse");
  }
  return r.fail_invalid_type("a boolean");
}

bool read_bool_value(const BodyValue& v, bool& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::boolean) return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "a boolean"));
  out = v.b;
  return true;
}

bool read_unsigned_field(JsonReader& r, std::uint64_t max, std::string_view expected, std::uint64_t& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (!is_number_start(c)) return r.fail_invalid_type(expected);
  JsonNumber n;
  if (!r.read_number(n)) return false;
  switch (n.kind) {
    case JsonNumber::Kind::unsigned_int:
      if (n.u > max) return fail_here(r, msg::invalid_value(msg::found_unsigned(n.u), expected));
      out = n.u;
      return true;
    case JsonNumber::Kind::negative_int:
      return fail_here(r, msg::invalid_value(msg::found_signed(n.i), expected));
    case JsonNumber::Kind::floating:
      return fail_here(r, msg::invalid_type(msg::found_float(n.f), expected));
  }
  return false;
}

bool read_unsigned_value(const BodyValue& v, std::uint64_t max, std::string_view expected, std::uint64_t& out,
                         ValueCtx& ctx) {
  switch (v.kind) {
    case BodyValue::Kind::unsigned_int:
      if (v.u > max) return ctx.fail(msg::invalid_value(msg::found_unsigned(v.u), expected));
      out = v.u;
      return true;
    case BodyValue::Kind::negative_int:
      return ctx.fail(msg::invalid_value(msg::found_signed(v.i), expected));
    default:
      return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), expected));
  }
}

bool read_signed_field(JsonReader& r, std::int64_t min, std::int64_t max, std::string_view expected,
                       std::int64_t& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (!is_number_start(c)) return r.fail_invalid_type(expected);
  JsonNumber n;
  if (!r.read_number(n)) return false;
  switch (n.kind) {
    case JsonNumber::Kind::unsigned_int:
      if (n.u > static_cast<std::uint64_t>(max))
        return fail_here(r, msg::invalid_value(msg::found_unsigned(n.u), expected));
      out = static_cast<std::int64_t>(n.u);
      return true;
    case JsonNumber::Kind::negative_int:
      if (n.i < min) return fail_here(r, msg::invalid_value(msg::found_signed(n.i), expected));
      out = n.i;
      return true;
    case JsonNumber::Kind::floating:
      return fail_here(r, msg::invalid_type(msg::found_float(n.f), expected));
  }
  return false;
}

bool read_signed_value(const BodyValue& v, std::int64_t min, std::int64_t max, std::string_view expected,
                       std::int64_t& out, ValueCtx& ctx) {
  switch (v.kind) {
    case BodyValue::Kind::unsigned_int:
      if (v.u > static_cast<std::uint64_t>(max))
        return ctx.fail(msg::invalid_value(msg::found_unsigned(v.u), expected));
      out = static_cast<std::int64_t>(v.u);
      return true;
    case BodyValue::Kind::negative_int:
      if (v.i < min) return ctx.fail(msg::invalid_value(msg::found_signed(v.i), expected));
      out = v.i;
      return true;
    default:
      return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), expected));
  }
}

bool read_float_field(JsonReader& r, double& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (!is_number_start(c)) return r.fail_invalid_type("f64");
  JsonNumber n;
  if (!r.read_number(n)) return false;
  switch (n.kind) {
    case JsonNumber::Kind::unsigned_int: out = static_cast<double>(n.u); break;
    case JsonNumber::Kind::negative_int: out = static_cast<double>(n.i); break;
    case JsonNumber::Kind::floating: out = n.f; break;
  }
  return true;
}

bool read_float_value(const BodyValue& v, double& out, ValueCtx& ctx) {
  switch (v.kind) {
    case BodyValue::Kind::unsigned_int: out = static_cast<double>(v.u); return true;
    case BodyValue::Kind::negative_int: out = static_cast<double>(v.i); return true;
    case BodyValue::Kind::floating: out = v.f; return true;
    default: return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "f64"));
  }
}

bool read_char_field(JsonReader& r, char32_t& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type("a character");
  std::string_view s;
  if (!r.read_string(s)) return false;
  if (!single_char(s, out)) return fail_here(r, msg::invalid_value(msg::found_string(s), "a character"));
  return true;
}

bool read_char_value(const BodyValue& v, char32_t& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string) return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "a character"));
  if (!single_char(v.s, out)) return ctx.fail(msg::invalid_value(msg::found_string(v.s), "a character"));
  return true;
}

bool read_in_place_field(JsonReader& r, std::string_view& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type("a borrowed string");
  bool had_escape = false;
  if (r.read_string_in_place(out, had_escape)) return true;
  if (!had_escape) return false;
  return fail_here(r, msg::invalid_type(msg::found_string(out), "a borrowed string"));
}

bool read_in_place_value(const BodyValue& v, std::string_view& out, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string)
    return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "a borrowed string"));
  out = v.s;
  return true;
}

void write_char(JsonWriter& w, char32_t c) {
  std::string s;
  auto cp = static_cast<std::uint32_t>(c);
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  w.string(s);
}

void write_body_value(JsonWriter& w, const BodyValue& v) {
  switch (v.kind) {
    case BodyValue::Kind::null: w.null(); return;
    case BodyValue::Kind::boolean: w.boolean(v.b); return;
    case BodyValue::Kind::unsigned_int: w.unsigned_int(v.u); return;
    case BodyValue::Kind::negative_int: w.signed_int(v.i); return;
    case BodyValue::Kind::floating: w.floating(v.f); return;
    case BodyValue::Kind::string: w.string(v.s); return;
    case BodyValue::Kind::array:
      w.begin_array();
      for (const auto& item : v.items) write_body_value(w, item);
      w.end_array();
      return;
    case BodyValue::Kind::object:
      w.begin_object();
      for (const auto& [k, e] : v.members) {
        w.key(k);
        write_body_value(w, e);
      }
      w.end_object();
      return;
  }
}

bool read_enum_field(JsonReader& r, const EnumSpec& spec, int& variant) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c == '"') {
    std::string_view name;
    if (!r.read_string(name)) return false;
    if (!match_spelling(spec, name, variant)) return fail_here(r, msg::unknown_variant(name, spec.listed));
    return true;
  }
  if (c != '{') return r.fail_peek(msg::kExpectedValue);
  if (!r.enter()) return false;
  r.eat();
  int d = r.peek_ws();
  if (d != '"') return r.fail_peek(d < 0 ? msg::kEofObject : d == '}' ? msg::kExpectedValue : msg::kKeyMustBeString);
  std::string_view name;
  if (!r.read_string(name)) return false;
  if (!match_spelling(spec, name, variant)) return fail_here(r, msg::unknown_variant(name, spec.listed));
  if (!r.parse_colon()) return false;
  int e = r.peek_ws();
  if (e < 0) return r.fail_peek(msg::kEofValue);
  if (e != 'n') return r.fail_invalid_type("unit");
  r.eat();
  if (!r.parse_ident("ull")) return false;
  r.leave();
  int f = r.peek_ws();
  if (f == '}') {
    r.eat();
    return true;
  }
  return r.fail(f < 0 ? msg::kEofObject : msg::kExpectedValue);
}

bool read_enum_identifier(JsonReader& r, const EnumSpec& spec, int& variant) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(msg::kEofValue);
  if (c != '"') return r.fail_invalid_type("variant identifier");
  std::string_view name;
  if (!r.read_string(name)) return false;
  if (!match_spelling(spec, name, variant)) return fail_here(r, msg::unknown_variant(name, spec.listed));
  return true;
}

bool read_enum_identifier_value(const BodyValue& v, const EnumSpec& spec, int& variant, ValueCtx& ctx) {
  if (v.kind != BodyValue::Kind::string)
    return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "variant identifier"));
  if (!match_spelling(spec, v.s, variant)) return ctx.fail(msg::unknown_variant(v.s, spec.listed));
  return true;
}

bool read_enum_value(const BodyValue& v, const EnumSpec& spec, int& variant, ValueCtx& ctx) {
  if (v.kind == BodyValue::Kind::string) {
    if (!match_spelling(spec, v.s, variant)) return ctx.fail(msg::unknown_variant(v.s, spec.listed));
    return true;
  }
  if (v.kind != BodyValue::Kind::object)
    return ctx.fail(msg::invalid_type(describe(v, ctx.flavor), "string or map"));
  if (v.members.size() != 1) return ctx.fail(msg::invalid_value("map", "map with a single key"));
  const auto& [name, content] = v.members.front();
  if (!match_spelling(spec, name, variant)) return ctx.fail(msg::unknown_variant(name, spec.listed));
  if (content.kind == BodyValue::Kind::null) return true;
  if (ctx.flavor == ValueFlavor::buffered && content.kind == BodyValue::Kind::object && content.members.empty())
    return true;
  return ctx.fail(msg::invalid_type(describe(content, ctx.flavor), "unit"));
}

}  // namespace zuvo::base::codec
