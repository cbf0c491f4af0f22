#pragma once
// Reading a command's arguments from the call's JSON object, with the shell's
// refusal texts. A reader gives the value or the plain text the page must be
// rejected with; the body's work must not start on a refusal. Pure; any thread.
//
//   auto on = read_command_arg<bool>(call, "on");
//   if (!on) return call.responder.reject(on.error());
//
// Records may also be written as arrays of their fields in declared order:
// read them with read_command_record<T>(call, "place", kPlaceShape), where T
// has an nlohmann from_json over the named object.

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings/codec/settings_value.h"
#include "hub/lib/command_routing.h"
#include "hub/shell/command.h"

namespace zuvo::hub {

// The refusal text of an argument that cannot be read.
template <class T>
using ArgResult = std::expected<T, std::string>;

std::string bytes_payload_text(std::string_view command, std::string_view key);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

// The declared fields of a record that may come as an array.
struct RecordShape {
  std::string_view name;                  // e.g. "Place"
  std::span<const std::string_view> keys;  // field keys in declared order
};

// The record as a named object: an object is kept as it is; an array gives
// its first keys.size() elements the keys in order (extra elements ignored).
// Fails with the reason for a shorter array or any other JSON type.
std::expected<nlohmann::json, std::string> record_as_object(const nlohmann::json& value, const RecordShape& shape);

namespace detail {

std::string type_reason(const nlohmann::json& value, std::string_view expected);
std::string exception_reason(const nlohmann::json::exception& e);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct ArgReader {
  static std::expected<T, std::string> read(const nlohmann::json& v) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      return v;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) return std::unexpected(type_reason(v, "a boolean"));
      return v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, out of range");
        }
        return static_cast<T>(n);
      }
      if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
          return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, out of range");
        }
        return static_cast<T>(n);
      }
      return std::unexpected(type_reason(v, "an integer"));
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!v.is_number()) return std::unexpected(type_reason(v, "a number"));
      return v.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!v.is_string()) return std::unexpected(type_reason(v, "a string"));
      return v.get<std::string>();
    } else if constexpr (IsOptional<T>::value) {
      if (v.is_null()) return T{};
      auto inner = ArgReader<typename T::value_type>::read(v);
      if (!inner) return std::unexpected(inner.error());
      return T(std::move(*inner));
    } else {
      try {
        return v.get<T>();
      } catch (const nlohmann::json::exception& e) {
        return std::unexpected(exception_reason(e));
      }
    }
  }
};

template <class E>
struct ArgReader<std::vector<E>> {
  static std::expected<std::vector<E>, std::string> read(const nlohmann::json& v) {
    if (!v.is_array()) return std::unexpected(type_reason(v, "a sequence"));
    std::vector<E> out;
    out.reserve(v.size());
    for (const auto& element : v) {
      auto e = ArgReader<E>::read(element);
      if (!e) return std::unexpected(e.error());
      out.push_back(std::move(*e));
    }
    return out;
  }
};

// The member under `key`, or the refusal for a bytes payload or a missing key.
// `required` false answers nullptr for a missing key.
std::expected<const nlohmann::json*, std::string> find_arg(const shell::CommandCall& call, std::string_view key,
                                                           bool required);

}  // namespace detail

// A required argument: the member under `key` read as T.
template <class T>
ArgResult<T> read_command_arg(const shell::CommandCall& call, std::string_view key) {
  const bool required = !detail::IsOptional<T>::value;
  auto member = detail::find_arg(call, key, required);
  if (!member) return std::unexpected(member.error());
  if (*member == nullptr) return T{};
  auto value = detail::ArgReader<T>::read(**member);
  if (!value) return std::unexpected(invalid_args_text(call.name, key, value.error()));
  return value;
}

// A record argument that may come as an object or as an array of its fields.
template <class T>
ArgResult<T> read_command_record(const shell::CommandCall& call, std::string_view key, const RecordShape& shape) {
  auto member = detail::find_arg(call, key, true);
  if (!member) return std::unexpected(member.error());
  auto named = record_as_object(**member, shape);
  if (!named) return std::unexpected(invalid_args_text(call.name, key, named.error()));
  auto value = detail::ArgReader<T>::read(*named);
  if (!value) return std::unexpected(invalid_args_text(call.name, key, value.error()));
  return value;
}

// ---- settings changes from the page

// (setting key, value as the page wrote it), in the order they are applied.
using SettingChanges = std::vector<std::pair<std::string, nlohmann::json>>;
using SettingValues = std::vector<std::pair<std::string, core::settings::codec::SettingsValue>>;

// A change list as the page writes it: a list of [key, value] pairs (kept in
// its order) or an object (its members in ascending key order). Fails with the
// reader's reason for anything else.
std::expected<SettingChanges, std::string> setting_changes_from_json(const nlohmann::json& changes);

// Every value in its stored form, in order. One value that cannot be converted
// refuses the whole list with {"invalid_request", "a value is not JSON"}, so a
// partial set of settings is never applied.
std::expected<SettingValues, CommandError> collect_setting_values(const SettingChanges& changes);

}  // namespace zuvo::hub
