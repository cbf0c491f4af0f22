#pragma once
// UUID members of the dictation runtime's records: written in the 36-character lowercase
// hyphenated form; read from that form in either hex case. Anything else fails as an invalid
// value expecting "a UUID". Pure.

#include "base/codec/codec.h"
#include "base/uuid.h"

namespace zuvo::base::codec {

bool read_uuid_field(JsonReader& r, base::Uuid& out);
bool read_uuid_value(const BodyValue& v, base::Uuid& out, ValueCtx& ctx);

template <>
struct Codec<base::Uuid> {
  static bool read(JsonReader& r, base::Uuid& v) { return read_uuid_field(r, v); }
  static bool read_value(const BodyValue& b, base::Uuid& v, ValueCtx& c) { return read_uuid_value(b, v, c); }
  static void write(JsonWriter& w, const base::Uuid& v) { w.string(v.to_string()); }
};

}  // namespace zuvo::base::codec
