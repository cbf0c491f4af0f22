#pragma once
// The JSON value of all settings code: an owned tree whose numbers keep their
// text and whose objects keep their members in order (duplicates included).
// A value is a plain value type: copyable, movable, not synchronised.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zuvo::core::settings::codec {

class SettingsValue;
struct SettingsMember;

using SettingsArray = std::vector<SettingsValue>;
using SettingsObject = std::vector<SettingsMember>;

enum class SettingsKind { Null, Bool, Number, String, Array, Object };

class SettingsValue {
 public:
  SettingsValue();  // Null
  SettingsValue(const SettingsValue&);
  SettingsValue(SettingsValue&&) noexcept;
  SettingsValue& operator=(const SettingsValue&);
  SettingsValue& operator=(SettingsValue&&) noexcept;
  ~SettingsValue();

  static SettingsValue null();
  static SettingsValue boolean(bool b);
  // `text` is kept as given and written unchanged; the caller makes it valid number text.
  static SettingsValue number(std::string text);
  static SettingsValue string(std::string text);
  static SettingsValue array();  // empty
  static SettingsValue array(SettingsArray elements);
  static SettingsValue object();  // empty
  static SettingsValue object(SettingsObject members);

  SettingsKind kind() const;
  bool is_null() const { return kind() == SettingsKind::Null; }

  // Each accessor gives nullptr when the value is of another kind.
  const bool* as_bool() const;
  const std::string* number_text() const;
  const std::string* as_string() const;
  const SettingsArray* as_array() const;
  SettingsArray* as_array();
  const SettingsObject* as_object() const;
  SettingsObject* as_object();

  // Same kind and content; numbers and strings by their text byte for byte, so 1 and 1.0 differ;
  // objects member by member in order.
  friend bool operator==(const SettingsValue& a, const SettingsValue& b);

 private:
  struct Number {
    std::string text;
  };
  using Variant =
      std::variant<std::monostate, bool, Number, std::string, SettingsArray, SettingsObject>;
  explicit SettingsValue(Variant v);
  Variant v_;
};

struct SettingsMember {
  std::string name;
  SettingsValue value;
  friend bool operator==(const SettingsMember& a, const SettingsMember& b) = default;
};

// Lookups take the first member whose name equals `name` byte for byte; a value
// that is not an object has no members.
const SettingsValue* json_object_get(const SettingsValue& value, std::string_view name);
SettingsValue* json_object_get(SettingsValue& value, std::string_view name);
bool json_object_has(const SettingsValue& value, std::string_view name);

// Replaces the first member named `name` in place, or appends one. A value that
// is not an object is left unchanged (and `new_value` dropped).
void json_object_set(SettingsValue& value, std::string_view name, SettingsValue new_value);

// Removes the first member named `name`; the rest keep their order.
std::optional<SettingsValue> json_object_remove(SettingsValue& value, std::string_view name);

// The members named `name` ignoring ASCII case: none gives false; exactly one
// holding a Bool gives it; anything else gives nullopt (undetermined).
std::optional<bool> json_object_bool_ci(const SettingsValue& value, std::string_view name);

// A signed 64-bit integer from a Number whose text is an optional "-" and
// decimal digits that fit; a fraction, an exponent or an overflow gives nullopt.
std::optional<std::int64_t> json_value_as_i64(const SettingsValue& value);

// A member holding one of a few fixed names (`member` is nullptr when absent):
// true when absent, a String equal to one of `names` ignoring ASCII case, or a
// Number without ".", "e", "E" from 0 to names.size() - 1.
bool json_enum_member_ok(const SettingsValue* member, std::span<const std::string_view> names);

}  // namespace zuvo::core::settings::codec
