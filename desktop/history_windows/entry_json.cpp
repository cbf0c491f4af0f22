#include "desktop/history_windows/entry_json.h"

#include "base/codec/body_value.h"
#include "base/codec/json_value.h"
#include "base/codec/json_writer.h"
#include "base/utf.h"

namespace zuvo::desktop::history_windows {

std::optional<nlohmann::json> parse_json_text(std::string_view bytes) {
  auto body = base::codec::parse_body_value(bytes);
  if (!body) return std::nullopt;
  return base::codec::body_to_json(*body);
}

std::optional<std::string> compact_json_text(const nlohmann::json& value) {
  std::string out;
  base::codec::JsonWriter writer(out);
  base::codec::write_json_value(writer, value);
  if (!base::is_valid_utf8(out)) return std::nullopt;
  return out;
}

}  // namespace zuvo::desktop::history_windows
