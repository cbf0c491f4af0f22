#include "base/codec/body_value.h"

#include <nlohmann/json.hpp>

#include "base/codec/json_reader.h"

namespace zuvo::base::codec {

std::string describe(const BodyValue& v, ValueFlavor flavor) {
  switch (v.kind) {
    case BodyValue::Kind::null: return flavor == ValueFlavor::buffered ? "null" : "unit value";
    case BodyValue::Kind::boolean: return msg::found_bool(v.b);
    case BodyValue::Kind::unsigned_int: return msg::found_unsigned(v.u);
    case BodyValue::Kind::negative_int: return msg::found_signed(v.i);
    case BodyValue::Kind::floating: return msg::found_float(v.f);
    case BodyValue::Kind::string: return msg::found_string(v.s);
    case BodyValue::Kind::array: return "sequence";
    case BodyValue::Kind::object: return "map";
  }
  return {};
}

bool read_body_value(JsonReader& r, BodyValue& out) {
  int c = r.peek_ws();
  switch (c) {
    case -1: return r.fail_peek(msg::kEofValue);
    case 'n':
      r.eat();
      out.kind = BodyValue::Kind::null;
      return r.parse_ident("ull");
    case 't':
      r.eat();
      out.kind = BodyValue::Kind::boolean;
      out.b = true;
      return r.parse_ident("rue");
    case 'f':
      r.eat();
      out.kind = BodyValue::Kind::boolean;
      out.b = false;
      return r.parse_ident("alse");
    case '"': {
      std::string_view s;
      if (!r.read_string(s)) return false;
      out.kind = BodyValue::Kind::string;
      out.s.assign(s);
      return true;
    }
    case '[': {
      if (!r.enter()) return false;
      r.eat();
      out.kind = BodyValue::Kind::array;
      bool first = true;
      bool ok = true;
      for (;;) {
        int step = r.next_element(first);
        if (step <= 0) {
          ok = step == 0;
          break;
        }
        out.items.emplace_back();
        if (!read_body_value(r, out.items.back())) {
          ok = false;
          break;
        }
      }
      r.leave();
      return r.end_seq(ok);
    }
    case '{': {
      if (!r.enter()) return false;
      r.eat();
      out.kind = BodyValue::Kind::object;
      bool first = true;
      bool ok = true;
      for (;;) {
        int step = r.next_key(first);
        if (step <= 0) {
          ok = step == 0;
          break;
        }
        std::string_view key;
        if (!r.read_string(key)) {
          ok = false;
          break;
        }
        out.members.emplace_back(std::string(key), BodyValue{});
        if (!r.parse_colon() || !read_body_value(r, out.members.back().second)) {
          ok = false;
          break;
        }
      }
      r.leave();
      return r.end_map(ok);
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        JsonNumber n;
        if (!r.read_number(n)) return false;
        switch (n.kind) {
          case JsonNumber::Kind::unsigned_int:
            out.kind = BodyValue::Kind::unsigned_int;
            out.u = n.u;
            break;
          case JsonNumber::Kind::negative_int:
            out.kind = BodyValue::Kind::negative_int;
            out.i = n.i;
            break;
          case JsonNumber::Kind::floating:
            out.kind = BodyValue::Kind::floating;
            out.f = n.f;
            break;
        }
        return true;
      }
      return r.fail_peek(msg::kExpectedValue);
  }
}

CodecResult<BodyValue> parse_body_value(std::string_view text) {
  JsonReader r(text);
  BodyValue v;
  if (!read_body_value(r, v) || !r.finish()) return std::unexpected(r.error());
  return v;
}

BodyValue body_from_json(const nlohmann::json& value) {
  BodyValue out;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: break;
    case nlohmann::json::value_t::boolean:
      out.kind = BodyValue::Kind::boolean;
      out.b = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      out.kind = BodyValue::Kind::unsigned_int;
      out.u = value.get<std::uint64_t>();
      break;
    case nlohmann::json::value_t::number_integer: {
      auto v = value.get<std::int64_t>();
      if (v >= 0) {
        out.kind = BodyValue::Kind::unsigned_int;
        out.u = static_cast<std::uint64_t>(v);
      } else {
        out.kind = BodyValue::Kind::negative_int;
        out.i = v;
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      out.kind = BodyValue::Kind::floating;
      out.f = value.get<double>();
      break;
    case nlohmann::json::value_t::string:
      out.kind = BodyValue::Kind::string;
      out.s = value.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::array:
      out.kind = BodyValue::Kind::array;
      out.items.reserve(value.size());
      for (const auto& item : value) out.items.push_back(body_from_json(item));
      break;
    case nlohmann::json::value_t::object:
      out.kind = BodyValue::Kind::object;
      out.members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) out.members.emplace_back(it.key(), body_from_json(it.value()));
      break;
    case nlohmann::json::value_t::binary:
      out.kind = BodyValue::Kind::array;
      for (auto byte : value.get_binary()) {
        BodyValue b;
        b.kind = BodyValue::Kind::unsigned_int;
        b.u = byte;
        out.items.push_back(std::move(b));
      }
      break;
  }
  return out;
}

nlohmann::json body_to_json(const BodyValue& value) {
  switch (value.kind) {
    case BodyValue::Kind::null: return nullptr;
    case BodyValue::Kind::boolean: return value.b;
    case BodyValue::Kind::unsigned_int: return value.u;
    case BodyValue::Kind::negative_int: return value.i;
    case BodyValue::Kind::floating: return value.f;
    case BodyValue::Kind::string: return value.s;
    case BodyValue::Kind::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : value.items) out.push_back(body_to_json(item));
      return out;
    }
    case BodyValue::Kind::object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [k, v] : value.members) out[k] = body_to_json(v);
      return out;
    }
  }
  return nullptr;
}

}  // namespace zuvo::base::codec
