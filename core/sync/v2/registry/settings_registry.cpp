#include "core/sync/v2/registry/settings_registry.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync::v2::registry {
namespace {

using nlohmann::json;

[[noreturn]] void stop(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

// A member that is missing or of another JSON type counts as absent.
bool string_member_is(const json& object, const char* name, std::string_view expected) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

bool is_eligible(const json& entry) {
  return entry.is_object() && string_member_is(entry, "replication", "eligible");
}

}  // namespace

std::expected<json, std::string> parse_settings_registry(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

const json& settings_registry() {
  static std::once_flag once;
  static json document;
  std::call_once(once, [] {
    auto parsed = parse_settings_registry(settings_registry_text());
    if (!parsed) stop("checked-in settings registry: " + parsed.error());
    document = std::move(*parsed);
  });
  return document;
}

const json& registry_entries(const json& document) {
  if (document.is_object()) {
    auto it = document.find("entries");
    if (it != document.end() && it->is_array()) return *it;
  }
  stop("registry entries");
}

const json* eligible_entry(const json& document, std::string_view field_id, std::string_view collection) {
  for (const json& entry : registry_entries(document)) {
    if (!entry.is_object()) continue;
    if (string_member_is(entry, "id", field_id) && string_member_is(entry, "collection", collection) &&
        is_eligible(entry)) {
      return &entry;
    }
  }
  return nullptr;
}

const json* eligible_entry(std::string_view field_id, std::string_view collection) {
  return eligible_entry(settings_registry(), field_id, collection);
}

const json* entry_for_windows_setting(const json& document, std::string_view settings_key) {
  std::string key(settings_key);
  if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
  for (const json& entry : registry_entries(document)) {
    if (!is_eligible(entry)) continue;
    auto bindings = entry.find("bindings");
    if (bindings == entry.end() || !bindings->is_array()) continue;
    for (const json& binding : *bindings) {
      if (binding.is_object() && string_member_is(binding, "owner", "windows.setting") &&
          string_member_is(binding, "key", key)) {
        return &entry;
      }
    }
  }
  return nullptr;
}

const json* entry_for_windows_setting(std::string_view settings_key) {
  return entry_for_windows_setting(settings_registry(), settings_key);
}

}  // namespace zuvo::core::sync::v2::registry
