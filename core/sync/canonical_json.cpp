#include "core/sync/canonical_json.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/codec/json_writer.h"

namespace zuvo::core::sync {

SyncStatus write_canonical_json(const nlohmann::json& value, std::string& buffer) {
  using T = nlohmann::json::value_t;
  char digits[24];
  switch (value.type()) {
    case T::null:
    case T::discarded: buffer += "null"; return {};
    case T::boolean: buffer += value.get<bool>() ? "true" : "false"; return {};
    case T::number_unsigned: {
      auto r = std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>());
      buffer.append(digits, r.ptr);
      return {};
    }
    case T::number_integer: {
      auto r = std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
      buffer.append(digits, r.ptr);
      return {};
    }
    case T::number_float: return std::unexpected(SyncError::schema("canonical floats unsupported"));
    case T::string: base::codec::append_json_string(buffer, value.get_ref<const std::string&>()); return {};
    case T::binary:
    case T::array: {
      buffer += '[';
      bool first = true;
      if (value.is_binary()) {
        for (auto byte : value.get_binary()) {
          if (!first) buffer += ',';
          first = false;
          buffer += std::to_string(byte);
        }
      } else {
        for (const auto& item : value) {
          if (!first) buffer += ',';
          first = false;
          if (auto s = write_canonical_json(item, buffer); !s) return s;
        }
      }
      buffer += ']';
      return {};
    }
    case T::object: {
      // The object's map is ordered by std::string comparison, which is unsigned byte order.
      buffer += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        for (char c : key) {
          if (static_cast<unsigned char>(c) >= 0x80)
            return std::unexpected(SyncError::schema("non-ASCII canonical object key"));
        }
        if (!first) buffer += ',';
        first = false;
        base::codec::append_json_string(buffer, key);
        buffer += ':';
        if (auto s = write_canonical_json(it.value(), buffer); !s) return s;
      }
      buffer += '}';
      return {};
    }
  }
  return {};
}

SyncResult<std::string> canonical_json_bytes(const nlohmann::json& value) {
  std::string out;
  if (auto s = write_canonical_json(value, out); !s) return std::unexpected(s.error());
  return out;
}

}  // namespace zuvo::core::sync
