#include "desktop/history_windows/app_labels.h"

#include <array>

#include "base/base64.h"
#include "base/utf.h"
#include "desktop/history_windows/known_sites.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxIcon = 65536;

// The stored `exe` when it is a text that is not blank.
const std::string* usable_exe(const HistoryEntry& entry) {
  const std::string* exe = text_member(entry, "exe");
  return exe == nullptr || trim_text(*exe).empty() ? nullptr : exe;
}

std::optional<std::string> strip_exe(std::string_view name) {
  if (name.ends_with(".exe") || name.ends_with(".EXE")) name.remove_suffix(4);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> trimmed_app_name(const HistoryEntry& entry) {
  const std::string* name = text_member(entry, "appName");
  if (name == nullptr) return std::nullopt;
  const auto trimmed = trim_text(*name);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<json> app_identity_for_entry(const HistoryEntry& entry) {
  const std::string* exe = usable_exe(entry);
  if (exe == nullptr) return std::nullopt;
  return json{{"identity", base::ascii_lower(path_base_name(*exe))},
              {"identity_strength", "basename"},
              {"kind", "platform_app"},
              {"platform", "windows"}};
}

std::optional<std::string> app_key_for_identity(const json& identity) {
  const std::string* kind = text_member(identity, "kind");
  const std::string* platform = text_member(identity, "platform");
  const std::string* name = text_member(identity, "identity");
  if (kind == nullptr || *kind != "platform_app" || platform == nullptr || name == nullptr || name->empty())
    return std::nullopt;
  return *platform + ":" + *name;
}

std::optional<std::string> claim_app_artwork_key(std::set<std::string>& claimed, std::string_view account,
                                                 const HistoryEntry& entry) {
  const auto identity = app_identity_for_entry(entry);
  if (!identity) return std::nullopt;
  const auto app_key = app_key_for_identity(*identity);
  if (!app_key) return std::nullopt;
  std::string key = std::string(account) + "|" + *app_key;
  if (!claimed.insert(key).second) return std::nullopt;
  return key;
}

std::optional<std::pair<std::string, std::string>> app_artwork_from_reply(const json& reply) {
  const json* entry = object_member(reply, "entry");
  if (entry == nullptr) return std::nullopt;
  const std::string* name = text_member(*entry, "name");
  const std::string* icon = text_member(*entry, "icon");
  if (name == nullptr || icon == nullptr) return std::nullopt;
  const auto bytes = base::base64_decode(*icon);
  static constexpr std::array<std::uint8_t, 8> kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (!bytes || bytes->size() < 8 || !std::equal(kPng.begin(), kPng.end(), bytes->begin())) return std::nullopt;
  const auto trimmed = trim_text(*name);
  if (trimmed.empty()) return std::nullopt;
  return std::pair{std::string(trimmed), "data:image/png;base64," + *icon};
}

std::optional<std::string> known_app_display_name(std::string_view path) {
  const auto base = trim_text(path_base_name(path));
  if (base.empty()) return std::nullopt;
  if (const auto name = known_app_name(base)) return std::string(*name);
  return strip_exe(base);
}

std::optional<std::string> entry_exe_base_name(const HistoryEntry& entry) {
  const std::string* exe = usable_exe(entry);
  if (exe == nullptr) return std::nullopt;
  const auto base = trim_text(path_base_name(*exe));
  if (base.empty()) return std::nullopt;
  return std::string(base);
}

std::optional<SourceDevice> history_source_device_descriptor(std::string_view device_id,
                                                             std::optional<std::string_view> computer_name) {
  if (device_id.empty() || device_id.size() > 256) return std::nullopt;
  for (char c : device_id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == ':' || c == '/';
    if (!ok) return std::nullopt;
  }
  const std::string name = base::repair_utf8(computer_name.value_or(""));
  std::string cleaned;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b <= 0x1F || b == 0x7F) {
      cleaned += ' ';
    } else if (b == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      cleaned += ' ';  // U+0080 to U+009F
      ++i;
    } else {
      cleaned += name[i];
    }
  }
  const auto trimmed = trim_text(cleaned);
  std::string label;
  std::size_t count = 0;
  for (std::size_t i = 0; i < trimmed.size() && count < 64; ++count) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(trimmed[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    label.append(trimmed.substr(i, len));
    i += len;
  }
  if (label.empty()) label = "Windows";
  return SourceDevice{std::string(device_id), std::move(label)};
}

std::optional<std::string> meeting_app_label_filter(std::string_view label) {
  const auto trimmed = trim_text(label);
  if (trimmed.empty() || base::ascii_iequals(trimmed, "zuvo") || base::ascii_iequals(trimmed, "roduroz"))
    return std::nullopt;
  return std::string(trimmed);
}

std::string website_label(std::string_view website) {
  if (const KnownSite* site = known_site_by_id(website)) return std::string(site->name);
  if (website.find('.') != std::string_view::npos) {
    if (const KnownSite* site = known_site_for_host(website)) return std::string(site->name);
  }
  return std::string(website);
}

std::optional<std::string> entry_app_label(const HistoryEntry& entry) {
  if (const std::string* website = text_member(entry, "website"); website != nullptr && is_valid_host_name(*website))
    return website_label(*website);
  const auto exe = entry_exe_base_name(entry);
  if (!exe) return trimmed_app_name(entry);
  if (const auto name = known_app_name(*exe)) return std::string(*name);
  if (auto name = trimmed_app_name(entry)) return name;
  return strip_exe(*exe);
}

std::optional<std::string> entry_exe_lower(const HistoryEntry& entry) {
  auto base = entry_exe_base_name(entry);
  if (!base) return std::nullopt;
  return lower_text(*base);
}

json history_app_read_command(const json& identity) {
  return json{{"command", "history_app_read"}, {"source_app", identity}};
}

std::optional<json> history_app_publish_command(const HistoryEntry& entry, std::span<const std::uint8_t> icon_png) {
  auto identity = app_identity_for_entry(entry);
  if (!identity) return std::nullopt;
  auto label = entry_app_label(entry);
  if (!label || icon_png.empty() || icon_png.size() > kMaxIcon) return std::nullopt;
  return json{{"command", "history_app_publish"},
              {"entry", {{"icon", base::base64_encode(icon_png)}, {"name", *label}}},
              {"source_app", std::move(*identity)}};
}

}  // namespace zuvo::desktop::history_windows
