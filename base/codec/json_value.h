#pragma once
// nlohmann::json as a field type (any JSON value: kept members, lists of values) and the JSON
// value of a record. Include only where such a field or value is needed: it pulls in nlohmann.

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"

namespace zuvo::base::codec {

// Writes a value tree (object members in the tree's key order).
void write_json_value(JsonWriter& w, const nlohmann::json& v);

template <>
struct Codec<nlohmann::json> {
  static bool read(JsonReader& r, nlohmann::json& v) {
    BodyValue b;
    if (!read_body_value(r, b)) return false;
    v = body_to_json(b);
    return true;
  }
  static bool read_value(const BodyValue& b, nlohmann::json& v, ValueCtx&) {
    v = body_to_json(b);
    return true;
  }
  static void write(JsonWriter& w, const nlohmann::json& v) { write_json_value(w, v); }
};

// The record as a value tree: what write_json writes, read back (numbers keep their kinds).
template <class T>
nlohmann::json to_json_value(const T& v) {
  return body_to_json(to_body_value(v));
}

}  // namespace zuvo::base::codec
