#include "core/sync/v2/registry/wire_constraints.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

constexpr std::uint64_t kInt64Max = 9223372036854775807ull;

bool is_integer(const json& v) { return v.is_number_integer(); }  // signed or unsigned, no float

// -1, 0, 1 for two JSON integers, whatever their signedness.
int compare_integers(const json& a, const json& b) {
  const bool a_neg = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
  const bool b_neg = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
  if (a_neg != b_neg) return a_neg ? -1 : 1;
  if (a_neg) {
    auto x = a.get<std::int64_t>(), y = b.get<std::int64_t>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  auto x = a.get<std::uint64_t>(), y = b.get<std::uint64_t>();
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Bounds are integers in the registry; a bound of another number kind compares as a double.
bool within(const json& value, const json& bound, bool is_minimum) {
  if (!bound.is_number()) return true;
  int c = 0;
  if (is_integer(bound)) {
    c = compare_integers(value, bound);
  } else {
    double x = value.get<double>(), y = bound.get<double>();
    c = x < y ? -1 : (x > y ? 1 : 0);
  }
  return is_minimum ? c >= 0 : c <= 0;
}

const json* member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::size_t utf8_bytes(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().size();
  return value.dump().size();
}

bool fits(const json* limit, std::size_t size) {
  if (limit == nullptr || !limit->is_number_unsigned()) return true;
  return size <= limit->get<std::uint64_t>();
}

bool check_item(const json& item, const json& constraints) {
  const json* schema = member(constraints, "itemSchema");
  if (schema != nullptr && schema->is_object()) {
    if (!item.is_object()) return false;
    for (const auto& [name, member_schema] : schema->items()) {
      const json* type = member_schema.is_object() ? member(member_schema, "type") : nullptr;
      const std::string type_name = type != nullptr && type->is_string() ? type->get<std::string>() : std::string();
      auto present = item.find(name);
      if (present == item.end()) {
        if (!type_name.starts_with("optional-")) return false;
        continue;
      }
      if (!registry_type_matches(*present, type_name) || !check_wire_constraints(*present, member_schema)) return false;
    }
    return true;
  }
  if (!item.is_string()) return false;
  if (!fits(member(constraints, "maximumItemUTF8Bytes"), utf8_bytes(item))) return false;
  if (member(constraints, "itemPattern") != nullptr && !is_language_tag(item.get_ref<const std::string&>())) return false;
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool registry_type_matches(const json& value, std::string_view type) {
  if (type.size() > 8 && type.starts_with("optional-")) type.remove_prefix(9);
  if (type == "string" || type == "catalog-id") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "integer" || type == "integer-permille") {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= kInt64Max;
    return value.is_number_integer();
  }
  if (type == "term-set" || type == "string-list" || type == "shortcut-list" || type == "catalog-id-set" ||
      type == "exact-app-id-set") {
    return value.is_array();
  }
  return false;
}

bool check_wire_constraints(const json& value, const json& constraints) {
  if (!constraints.is_object()) return true;

  if (const json* format = member(constraints, "format"); format != nullptr && *format == "iana-time-zone") {
    if (!value.is_string() || !is_iana_time_zone(value.get_ref<const std::string&>())) return false;
  }
  if (const json* options = member(constraints, "enum"); options != nullptr && options->is_array()) {
    bool found = false;
    for (const json& option : *options) found = found || option == value;
    if (!found) return false;
  }
  if (!fits(member(constraints, "maximumUTF8Bytes"), utf8_bytes(value))) return false;

  const json* language_pattern = member(constraints, "languagePattern");
  if (value.is_array()) {
    if (!fits(member(constraints, "maximumItems"), value.size())) return false;
    if (const json* unique = member(constraints, "unique"); unique != nullptr && *unique == true) {
      for (std::size_t i = 0; i < value.size(); ++i)
        for (std::size_t j = i + 1; j < value.size(); ++j)
          if (value[i] == value[j]) return false;
    }
    for (const json& item : value)
      if (!check_item(item, constraints)) return false;
    return true;
  }
  if (is_integer(value)) {
    if (const json* minimum = member(constraints, "minimum"); minimum != nullptr && !within(value, *minimum, true))
      return false;
    if (const json* maximum = member(constraints, "maximum"); maximum != nullptr && !within(value, *maximum, false))
      return false;
    return language_pattern == nullptr;
  }
  if (language_pattern != nullptr) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    const json* off = member(constraints, "offToken");
    if (!is_language_tag(text) && !(off != nullptr && off->is_string() && *off == text)) return false;
  }
  return true;
}

bool is_language_tag(std::string_view text) {
  bool first = true;
  while (true) {
    const auto dash = text.find('-');
    const std::string_view subtag = text.substr(0, dash);
    if (first) {
      if (subtag.size() < 2 || subtag.size() > 3) return false;
      for (char c : subtag)
        if (!is_ascii_letter(c)) return false;
    } else {
      if (subtag.size() < 2 || subtag.size() > 8) return false;
      for (char c : subtag)
        if (!is_ascii_letter(c) && !is_ascii_digit(c)) return false;
    }
    if (dash == std::string_view::npos) return true;
    text.remove_prefix(dash + 1);
    first = false;
  }
}

bool is_iana_time_zone(std::string_view text) {
  if (text.empty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool is_system_id = false;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                                canonical, is_system_id, status);
  return U_SUCCESS(status) && is_system_id;
}

}  // namespace zuvo::core::sync::v2::registry
