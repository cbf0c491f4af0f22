#include "core/dictation_socket/terminal/control_message.h"

#include <cmath>
#include <limits>

#include "core/dictation/cleanup/blanks.h"

namespace zuvo::core::dictation_socket {
namespace {

const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string string_member(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool true_member(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  return v && v->is_boolean() && v->get<bool>();
}

bool is_code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '@' || c == '_';
}

}  // namespace

SocketMessage read_control_message(nlohmann::json object) {
  SocketMessage m;
  m.type = string_member(object, "type");
  if (m.type == "ready") {
    m.kind = ControlKind::ready;
  } else if (m.type == "partial") {
    m.kind = ControlKind::partial;
    m.confirmed_prefix = string_member(object, "confirmedPrefix");
    m.volatile_tail = string_member(object, "volatileTail");
    m.is_final = true_member(object, "isFinal");
    m.is_snapshot = true_member(object, "terminalSnapshot");
  } else if (m.type == "final") {
    m.kind = ControlKind::final;
  } else if (m.type == "error") {
    m.kind = ControlKind::error;
    const auto* error = member(object, "error");
    m.well_formed = error && error_object_well_formed(*error);
  }
  m.object = std::move(object);
  return m;
}

bool error_object_well_formed(const nlohmann::json& value) {
  for (std::string_view name : {"type", "code", "message"}) {
    const auto* v = member(value, name);
    if (!v || !v->is_string()) return false;
  }
  return true;
}

std::optional<std::string> read_code_text(const nlohmann::json& object, std::string_view name) {
  const auto* v = member(object, name);
  if (!v || !v->is_string()) return std::nullopt;
  std::string_view text = dictation::cleanup::trim_blanks(v->get_ref<const std::string&>());
  if (text.empty() || text.size() > 64) return std::nullopt;
  for (char c : text) {
    if (!is_code_char(c)) return std::nullopt;
  }
  return std::string(text);
}

WholeNumber read_whole_number(const nlohmann::json& value) {
  constexpr std::uint64_t kMaxSafe = (std::uint64_t{1} << 53) - 1;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return {v <= kMaxSafe, v};
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    return {v <= static_cast<std::int64_t>(kMaxSafe), v < 0 ? 0 : static_cast<std::uint64_t>(v)};
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    const bool whole = std::isfinite(v) && v <= static_cast<double>(kMaxSafe) && std::trunc(v) == v;
    std::uint64_t converted = 0;
    if (v >= 18446744073709551616.0) {
      converted = std::numeric_limits<std::uint64_t>::max();
    } else if (v > 0) {
      converted = static_cast<std::uint64_t>(v);
    }
    return {whole, converted};
  }
  return {};
}

}  // namespace zuvo::core::dictation_socket
