#include "stt-ffi/engine_exports_options.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "stt-ffi/model_folder.h"

namespace zuvo::stt_ffi {
namespace {

using stt_core::engine::Accel;
using stt_core::engine::EngineOptions;
using stt_core::engine::UnloadPolicy;

const nlohmann::json* member(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const nlohmann::json& value, const char* name) {
  const auto* m = member(value, name);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

// A JSON integer at or above 0, however the reader stored it.
std::optional<std::uint64_t> non_negative(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

UnloadPolicy parse_unload_policy(const nlohmann::json& value) {
  if (value.is_string() && value.get_ref<const std::string&>() == "immediate") {
    return {UnloadPolicy::Kind::Immediate, 0};
  }
  if (const auto minutes = non_negative(member(value, "afterMinutes"))) {
    const auto low = static_cast<std::uint32_t>(*minutes & 0xFFFF'FFFFu);
    return {UnloadPolicy::Kind::AfterMinutes, std::clamp<std::uint32_t>(low, 2, 60)};
  }
  return {};
}

Accel parse_accel(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Accel>, 7> kNames = {{
      {"cpu", Accel::Cpu},
      {"cuda", Accel::Cuda},
      {"metal", Accel::Metal},
      {"vulkan", Accel::Vulkan},
      {"directml", Accel::DirectMl},
      {"qnn", Accel::Qnn},
      {"coreml", Accel::CoreMl},
  }};
  for (const auto& [text, accel] : kNames) {
    if (text == name) return accel;
  }
  return Accel::Auto;
}

EngineOptions read_engine_options(const nlohmann::json& value) {
  EngineOptions options;
  options.engine_id = string_member(value, "engineId").value_or("");
  const auto model_dir = string_member(value, "modelDir");
  const auto app_name = string_member(value, "appName");
  options.model_dir = model_dir ? std::filesystem::path(*model_dir)
                                : default_models_folder(app_name.value_or("zuvo"));
  if (app_name) options.app_name = *app_name;
  if (const auto* licenses = member(value, "acceptedLicenses"); licenses && licenses->is_array()) {
    for (const auto& item : *licenses) {
      if (item.is_string()) options.accepted_licenses.push_back(item.get<std::string>());
    }
  }
  if (const auto* policy = member(value, "unloadPolicy")) {
    options.unload_policy = parse_unload_policy(*policy);
  }
  if (const auto* device = member(value, "device"); device && device->is_object()) {
    if (const auto accel = string_member(*device, "accel")) options.accel = parse_accel(*accel);
    if (const auto threads = non_negative(member(*device, "threads"))) options.threads = *threads;
  }
  return options;
}

}  // namespace zuvo::stt_ffi
