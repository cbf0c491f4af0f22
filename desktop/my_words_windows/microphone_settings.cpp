#include "desktop/my_words_windows/microphone_settings.h"

#include <algorithm>
#include <limits>

#include "base/utf.h"
#include "desktop/my_words_windows/word_text.h"

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

constexpr std::string_view kPathPrefix = R"(\\?\SWD#MMDEVAPI#)";
constexpr std::string_view kPathSuffix = "#{2eef81be-33fa-4800-9670-1cd474972c3f}";
constexpr std::size_t kMaxMicrophones = 64;
constexpr std::size_t kMaxIdUnits = 4096;
constexpr std::size_t kMaxNameUnits = 256;
constexpr std::uint16_t kMaxChannels = 64;
constexpr std::size_t kMigrationDeviceCap = 63;
const std::vector<std::string_view> kModeNames{"Automatic", "Custom"};
const std::vector<std::string_view> kWarmthNames{"Off", "Seconds30", "Minute", "Selected"};

const json* member(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::uint16_t> small_unsigned(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0 || n > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(n);
  }
  return std::nullopt;
}

MicrophoneEntry* device(MicrophoneSettings& settings, std::string_view id) {
  for (auto& [key, entry] : settings.devices) {
    if (key == id) return &entry;
  }
  return nullptr;
}

void remember(MicrophoneSettings& settings, const std::string& id, const std::string& name) {
  if (!device(settings, id)) settings.devices.emplace_back(id, MicrophoneEntry{name, std::nullopt, 0, Warmth::off});
}

}  // namespace

std::optional<std::size_t> enum_index_from_json(const json& value, const std::vector<std::string_view>& names) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const auto i = value.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                                              : value.get<std::int64_t>();
    if (i < 0 || i > std::numeric_limits<std::int32_t>::max() || static_cast<std::size_t>(i) >= names.size()) return std::nullopt;
    return static_cast<std::size_t>(i);
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (base::ascii_iequals(text, names[i])) return i;
    }
  }
  return std::nullopt;
}

std::optional<MicrophoneEntry> microphone_entry_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  MicrophoneEntry entry;
  if (const json* name = member(value, "name")) {
    if (!name->is_string()) return std::nullopt;
    entry.name = name->get<std::string>();
  }
  if (const json* warmth = member(value, "warmth")) {
    const auto index = enum_index_from_json(*warmth, kWarmthNames);
    if (!index) return std::nullopt;
    entry.warmth = static_cast<Warmth>(*index);
  }
  if (const json* channel = member(value, "channel"); channel && !channel->is_null()) {
    entry.channel = small_unsigned(*channel);
    if (!entry.channel) return std::nullopt;
  }
  if (const json* known = member(value, "knownChannels")) {
    const auto n = small_unsigned(*known);
    if (!n) return std::nullopt;
    entry.known_channels = *n;
  }
  if (utf16_units(entry.name) > kMaxNameUnits || entry.known_channels > kMaxChannels ||
      (entry.channel && *entry.channel >= kMaxChannels)) {
    return std::nullopt;
  }
  return entry;
}

std::string endpoint_device_path(std::string_view endpoint_id) {
  return std::string(kPathPrefix) + std::string(endpoint_id) + std::string(kPathSuffix);
}

std::optional<std::string> endpoint_id_from_device_path(std::string_view text) {
  if (text.size() <= kPathPrefix.size() + kPathSuffix.size()) return std::nullopt;
  if (!text.starts_with(kPathPrefix) || !text.ends_with(kPathSuffix)) return std::nullopt;
  const std::string_view middle = text.substr(kPathPrefix.size(), text.size() - kPathPrefix.size() - kPathSuffix.size());
  if (!base::is_valid_utf8(middle)) return std::nullopt;
  return std::string(middle);
}

bool same_microphone(std::string_view stored_id, std::string_view connected_id) {
  const std::optional<std::string> inner = endpoint_id_from_device_path(stored_id);
  const std::string_view id = inner ? std::string_view(*inner) : stored_id;
  return id.size() == connected_id.size() && base::ascii_iequals(id, connected_id);
}

std::optional<Warmth> warmth_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kWarmthNames.size(); ++i) {
    if (kWarmthNames[i] == name) return static_cast<Warmth>(i);
  }
  return std::nullopt;
}

std::string_view warmth_name(Warmth warmth) { return kWarmthNames[static_cast<std::size_t>(warmth)]; }

std::optional<MicrophoneSettings> microphone_settings_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  MicrophoneSettings settings;
  if (const json* mode = member(value, "mode")) {
    const auto index = enum_index_from_json(*mode, kModeNames);
    if (!index) return std::nullopt;
    settings.mode = static_cast<MicrophoneMode>(*index);
  }
  if (const json* order = member(value, "order")) {
    if (!order->is_array()) return std::nullopt;
    for (const json& id : *order) {
      if (!id.is_string()) return std::nullopt;
      settings.order.push_back(id.get<std::string>());
    }
  }
  if (const json* devices = member(value, "devices")) {
    if (!devices->is_object()) return std::nullopt;
    for (const auto& [id, item] : devices->items()) {
      auto entry = microphone_entry_from_json(item);
      if (!entry) return std::nullopt;
      settings.devices.emplace_back(id, std::move(*entry));
    }
  }
  if (const json* migrated = member(value, "migratedWarmth")) {
    if (!migrated->is_boolean()) return std::nullopt;
    settings.migrated_warmth = migrated->get<bool>();
  }
  if (!microphone_settings_valid(settings)) return std::nullopt;
  return settings;
}

bool microphone_settings_valid(const MicrophoneSettings& s) {
  if (s.order.size() > kMaxMicrophones || s.devices.size() > kMaxMicrophones) return false;
  for (std::size_t i = 0; i < s.devices.size(); ++i) {
    const auto& [id, entry] = s.devices[i];
    if (id.empty() || utf16_units(id) > kMaxIdUnits) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (s.devices[j].first == id) return false;
    }
    if (utf16_units(entry.name) > kMaxNameUnits || entry.known_channels > kMaxChannels ||
        (entry.channel && *entry.channel >= kMaxChannels)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < s.order.size(); ++i) {
    const std::string& id = s.order[i];
    if (id.empty() || utf16_units(id) > kMaxIdUnits || !saved_microphone(s, id)) return false;
    if (std::find(s.order.begin(), s.order.begin() + static_cast<std::ptrdiff_t>(i), id) != s.order.begin() + static_cast<std::ptrdiff_t>(i)) {
      return false;
    }
  }
  return true;
}

json microphone_settings_to_json(const MicrophoneSettings& s) {
  json devices = json::object();
  for (const auto& [id, entry] : s.devices) {
    devices[id] = json{{"name", entry.name},
                       {"warmth", warmth_name(entry.warmth)},
                       {"channel", entry.channel ? json(*entry.channel) : json(nullptr)},
                       {"knownChannels", entry.known_channels}};
  }
  return json{{"mode", kModeNames[static_cast<std::size_t>(s.mode)]},
              {"order", s.order},
              {"devices", devices},
              {"migratedWarmth", s.migrated_warmth}};
}

const MicrophoneEntry* saved_microphone(const MicrophoneSettings& settings, std::string_view id) {
  for (const auto& [key, entry] : settings.devices) {
    if (key == id) return &entry;
  }
  return nullptr;
}

std::optional<std::vector<LegacyMicrophone>> legacy_microphone_list(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<LegacyMicrophone> entries;
  for (const json& element : value) {
    if (!element.is_object()) return std::nullopt;
    LegacyMicrophone entry{"Microphone", std::nullopt, false};
    if (const json* id = member(element, "id"); id && !id->is_null()) {
      if (!id->is_string()) return std::nullopt;
      entry.id = id->get<std::string>();
    }
    if (const json* name = member(element, "name")) {
      if (!name->is_string()) return std::nullopt;
      entry.name = name->get<std::string>();
    }
    if (const json* warm = member(element, "keepWarm")) {
      if (!warm->is_boolean()) return std::nullopt;
      entry.selected = warm->get<bool>();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

MicrophoneSettings migrate_legacy_microphones(const std::vector<LegacyMicrophone>& entries,
                                              const std::optional<std::pair<std::string, std::string>>& default_id_name,
                                              bool warmth_flag) {
  MicrophoneSettings s;
  std::vector<std::string> joined;
  bool order_closed = false;
  for (const LegacyMicrophone& entry : entries) {
    if (!entry.id) {
      order_closed = true;
      continue;
    }
    if (utf16_units(*entry.id) > kMaxIdUnits || saved_microphone(s, *entry.id) || s.devices.size() >= kMigrationDeviceCap) {
      continue;
    }
    s.devices.emplace_back(*entry.id, MicrophoneEntry{entry.name, std::nullopt, 0,
                                                      entry.selected || warmth_flag ? Warmth::selected : Warmth::off});
    if (!order_closed) joined.push_back(*entry.id);
  }
  if (default_id_name && !saved_microphone(s, default_id_name->first)) {
    s.devices.emplace_back(default_id_name->first, MicrophoneEntry{default_id_name->second, std::nullopt, 0, Warmth::off});
  }
  if (joined.empty()) {
    s.mode = MicrophoneMode::automatic;
    for (const auto& [id, entry] : s.devices) {
      if (!default_id_name || id != default_id_name->first) s.order.push_back(id);
    }
  } else {
    s.mode = MicrophoneMode::custom;
    s.order = std::move(joined);
  }
  s.migrated_warmth = warmth_flag;
  return s;
}

MicrophoneSettings microphone_settings_from_values(const std::optional<json>& microphones,
                                                   const std::optional<json>& mic_priority,
                                                   const std::optional<DefaultMicrophone>& default_microphone) {
  if (microphones && !microphones->is_null()) {
    if (!microphones->is_object()) return {};
    return microphone_settings_from_json(*microphones).value_or(MicrophoneSettings{});
  }
  std::vector<LegacyMicrophone> entries;
  if (mic_priority) {
    if (!mic_priority->is_array() || mic_priority->size() > kMaxMicrophones) return {};
    auto read = legacy_microphone_list(*mic_priority);
    if (!read) return {};
    entries = std::move(*read);
  }
  std::optional<std::pair<std::string, std::string>> default_id_name;
  if (default_microphone) {
    std::string id = endpoint_device_path(default_microphone->endpoint_id);
    for (const LegacyMicrophone& entry : entries) {
      if (entry.id && same_microphone(*entry.id, default_microphone->endpoint_id)) {
        id = *entry.id;
        break;
      }
    }
    default_id_name.emplace(std::move(id), default_microphone->name);
  }
  return migrate_legacy_microphones(entries, default_id_name, false);
}

std::optional<MicrophoneEdit::Kind> microphone_edit_kind(std::string_view word) {
  using Kind = MicrophoneEdit::Kind;
  if (word == "automatic") return Kind::automatic;
  if (word == "customOrder") return Kind::custom_order;
  if (word == "choose") return Kind::choose;
  if (word == "add") return Kind::add;
  if (word == "remove") return Kind::remove;
  if (word == "forget") return Kind::forget;
  if (word == "up") return Kind::up;
  if (word == "down") return Kind::down;
  return std::nullopt;
}

std::optional<MicrophoneSettings> apply_microphone_change(const MicrophoneSettings& settings, const MicrophoneEdit& edit) {
  using Kind = MicrophoneEdit::Kind;
  MicrophoneSettings s = settings;
  const auto in_order = std::find(s.order.begin(), s.order.end(), edit.id);
  switch (edit.kind) {
    case Kind::automatic:
      s.mode = MicrophoneMode::automatic;
      break;
    case Kind::custom_order:
      s.mode = MicrophoneMode::custom;
      break;
    case Kind::choose:
      if (edit.id.empty()) return std::nullopt;
      remember(s, edit.id, edit.name);
      s.order = {edit.id};
      s.mode = MicrophoneMode::custom;
      break;
    case Kind::add:
      if (edit.id.empty() || in_order != s.order.end()) return std::nullopt;
      remember(s, edit.id, edit.name);
      s.order.push_back(edit.id);
      s.mode = MicrophoneMode::custom;
      break;
    case Kind::remove:
      if (edit.id.empty()) return std::nullopt;
      std::erase(s.order, edit.id);
      break;
    case Kind::forget:
      if (edit.id.empty()) return std::nullopt;
      std::erase(s.order, edit.id);
      std::erase_if(s.devices, [&](const auto& d) { return d.first == edit.id; });
      break;
    case Kind::up:
      if (edit.id.empty() || in_order == s.order.end() || in_order == s.order.begin()) return std::nullopt;
      std::iter_swap(in_order, in_order - 1);
      break;
    case Kind::down:
      if (edit.id.empty() || in_order == s.order.end() || in_order + 1 == s.order.end()) return std::nullopt;
      std::iter_swap(in_order, in_order + 1);
      break;
    case Kind::device: {
      if (edit.id.empty()) return std::nullopt;
      if (edit.channel && *edit.channel >= std::max<std::uint16_t>(edit.known_channels, 1)) return std::nullopt;
      remember(s, edit.id, edit.name);
      MicrophoneEntry* entry = device(s, edit.id);
      entry->warmth = edit.warmth;
      entry->channel = edit.channel;
      entry->known_channels = edit.known_channels;
      break;
    }
  }
  if (s == settings || !microphone_settings_valid(s)) return std::nullopt;
  return s;
}

MicrophoneErrorText microphone_error_message(std::string_view failure) {
  if (failure.find("0x80070005") != std::string_view::npos) {
    return {"Microphone access is turned off", "Allow microphone access, then try again."};
  }
  if (failure == "startup_timeout_first_audio") return {"The microphone started without audio", "Check your microphone, then try again."};
  if (failure == "startup_timeout_setup") return {"Windows audio took too long to start", "Try again, or switch microphones."};
  for (const std::string_view code : {"0x88890004", "0x80070490", "0x80070002", "invalid_selected_channel"}) {
    if (failure.find(code) != std::string_view::npos) {
      return {"The selected microphone is unavailable", "Reconnect it, or choose another microphone."};
    }
  }
  return {"The microphone couldn't start", "Check it is connected and not in use."};
}

}  // namespace zuvo::desktop::my_words_windows
