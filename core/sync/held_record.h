#pragma once
// A command body whose record is not declared yet: held as the JSON value read (object or array,
// the two forms a record takes), refusing any other value as the record would ("invalid type:
// <found>, expected struct <Name>"). Its fields are checked when the record is declared and
// takes this one's place.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::sync {

template <std::size_t N>
struct RecordName {
  char text[N];
  constexpr RecordName(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <RecordName Name>
struct HeldRecord {
  base::codec::BodyValue value;
  static std::string expecting() { return "struct " + std::string(Name.view()); }
  friend bool operator==(const HeldRecord&, const HeldRecord&) = default;
};

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <core::sync::RecordName Name>
struct Codec<core::sync::HeldRecord<Name>> {
  using Held = core::sync::HeldRecord<Name>;
  static bool read(JsonReader& r, Held& v) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(msg::kEofValue);
    if (c != '{' && c != '[') return r.fail_invalid_type(Held::expecting());
    return read_body_value(r, v.value);
  }
  static bool read_value(const BodyValue& b, Held& v, ValueCtx& c) {
    if (b.kind != BodyValue::Kind::object && b.kind != BodyValue::Kind::array)
      return c.fail(msg::invalid_type(describe(b, c.flavor), Held::expecting()));
    v.value = b;
    return true;
  }
  static void write(JsonWriter& w, const Held& v) { write_body_value(w, v.value); }
};

}  // namespace zuvo::base::codec
