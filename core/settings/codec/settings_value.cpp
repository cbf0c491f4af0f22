#include "core/settings/codec/settings_value.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace zuvo::core::settings::codec {

SettingsValue::SettingsValue() = default;
SettingsValue::SettingsValue(const SettingsValue&) = default;
SettingsValue::SettingsValue(SettingsValue&&) noexcept = default;
SettingsValue& SettingsValue::operator=(const SettingsValue&) = default;
SettingsValue& SettingsValue::operator=(SettingsValue&&) noexcept = default;
SettingsValue::~SettingsValue() = default;
SettingsValue::SettingsValue(Variant v) : v_(std::move(v)) {}

SettingsValue SettingsValue::null() { return SettingsValue(); }
SettingsValue SettingsValue::boolean(bool b) { return SettingsValue(Variant(b)); }
SettingsValue SettingsValue::number(std::string text) {
  return SettingsValue(Variant(std::in_place_type<Number>, Number{std::move(text)}));
}
SettingsValue SettingsValue::string(std::string text) {
  return SettingsValue(Variant(std::in_place_type<std::string>, std::move(text)));
}
SettingsValue SettingsValue::array() { return array(SettingsArray()); }
SettingsValue SettingsValue::object() { return object(SettingsObject()); }
SettingsValue SettingsValue::array(SettingsArray elements) {
  return SettingsValue(Variant(std::in_place_type<SettingsArray>, std::move(elements)));
}
SettingsValue SettingsValue::object(SettingsObject members) {
  return SettingsValue(Variant(std::in_place_type<SettingsObject>, std::move(members)));
}

SettingsKind SettingsValue::kind() const { return static_cast<SettingsKind>(v_.index()); }

const bool* SettingsValue::as_bool() const { return std::get_if<bool>(&v_); }
const std::string* SettingsValue::number_text() const {
  const Number* n = std::get_if<Number>(&v_);
  return n ? &n->text : nullptr;
}
const std::string* SettingsValue::as_string() const { return std::get_if<std::string>(&v_); }
const SettingsArray* SettingsValue::as_array() const { return std::get_if<SettingsArray>(&v_); }
SettingsArray* SettingsValue::as_array() { return std::get_if<SettingsArray>(&v_); }
const SettingsObject* SettingsValue::as_object() const { return std::get_if<SettingsObject>(&v_); }
SettingsObject* SettingsValue::as_object() { return std::get_if<SettingsObject>(&v_); }

bool operator==(const SettingsValue& a, const SettingsValue& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.kind()) {
    case SettingsKind::Null:
      return true;
    case SettingsKind::Bool:
      return *a.as_bool() == *b.as_bool();
    case SettingsKind::Number:
      return *a.number_text() == *b.number_text();
    case SettingsKind::String:
      return *a.as_string() == *b.as_string();
    case SettingsKind::Array:
      return *a.as_array() == *b.as_array();
    case SettingsKind::Object:
      return *a.as_object() == *b.as_object();
  }
  return false;
}

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

SettingsObject::iterator find_member(SettingsObject& members, std::string_view name) {
  return std::find_if(members.begin(), members.end(),
                      [&](const SettingsMember& m) { return m.name == name; });
}

}  // namespace

const SettingsValue* json_object_get(const SettingsValue& value, std::string_view name) {
  return json_object_get(const_cast<SettingsValue&>(value), name);
}

SettingsValue* json_object_get(SettingsValue& value, std::string_view name) {
  SettingsObject* members = value.as_object();
  if (!members) return nullptr;
  auto it = find_member(*members, name);
  return it == members->end() ? nullptr : &it->value;
}

bool json_object_has(const SettingsValue& value, std::string_view name) {
  return json_object_get(value, name) != nullptr;
}

void json_object_set(SettingsValue& value, std::string_view name, SettingsValue new_value) {
  SettingsObject* members = value.as_object();
  if (!members) return;
  auto it = find_member(*members, name);
  if (it != members->end()) {
    it->value = std::move(new_value);
  } else {
    members->push_back(SettingsMember{std::string(name), std::move(new_value)});
  }
}

std::optional<SettingsValue> json_object_remove(SettingsValue& value, std::string_view name) {
  SettingsObject* members = value.as_object();
  if (!members) return std::nullopt;
  auto it = find_member(*members, name);
  if (it == members->end()) return std::nullopt;
  SettingsValue removed = std::move(it->value);
  members->erase(it);
  return removed;
}

std::optional<bool> json_object_bool_ci(const SettingsValue& value, std::string_view name) {
  const SettingsObject* members = value.as_object();
  if (!members) return false;
  const SettingsValue* found = nullptr;
  for (const SettingsMember& m : *members) {
    if (!ascii_iequals(m.name, name)) continue;
    if (found) return std::nullopt;
    found = &m.value;
  }
  if (!found) return false;
  if (const bool* b = found->as_bool()) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> json_value_as_i64(const SettingsValue& value) {
  const std::string* text = value.number_text();
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

bool json_enum_member_ok(const SettingsValue* member, std::span<const std::string_view> names) {
  if (!member) return true;
  if (const std::string* s = member->as_string()) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return ascii_iequals(*s, n); });
  }
  if (member->number_text()) {
    // json_value_as_i64 already refuses ".", "e" and "E".
    std::optional<std::int64_t> n = json_value_as_i64(*member);
    return n && *n >= 0 && static_cast<std::uint64_t>(*n) < names.size();
  }
  return false;
}

}  // namespace zuvo::core::settings::codec
