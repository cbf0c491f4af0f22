#include "base/codec/json_value.h"

namespace zuvo::base::codec {

void write_json_value(JsonWriter& w, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: w.null(); return;
    case nlohmann::json::value_t::boolean: w.boolean(v.get<bool>()); return;
    case nlohmann::json::value_t::number_unsigned: w.unsigned_int(v.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_integer: w.signed_int(v.get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_float: w.floating(v.get<double>()); return;
    case nlohmann::json::value_t::string: w.string(v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
      w.begin_array();
      if (v.is_binary()) {
        for (auto byte : v.get_binary()) w.unsigned_int(byte);
      } else {
        for (const auto& item : v) write_json_value(w, item);
      }
      w.end_array();
      return;
    case nlohmann::json::value_t::object:
      w.begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.key(it.key());
        write_json_value(w, it.value());
      }
      w.end_object();
      return;
  }
}

}  // namespace zuvo::base::codec
