#include "hub/dictation/microphone/microphone_choice.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/utf.h"
#include "hub/platform/settings/settings_store.h"

namespace zuvo::hub::dictation::microphone {
namespace {

using nlohmann::json;

constexpr std::string_view kDevicePathPrefix = R"(\\?\SWD#MMDEVAPI#)";
constexpr std::string_view kDevicePathSuffix = "#{2eef81be-33fa-4800-9670-1cd474972c3f}";
constexpr std::size_t kMaxMicrophones = 64;
constexpr std::size_t kMaxIdUnits = 4096;
constexpr std::size_t kMaxNameUnits = 256;
constexpr std::size_t kMigrationDeviceCap = 63;
constexpr std::uint8_t kWarmthOff = 0;
constexpr std::uint8_t kWarmthSelected = 3;
constexpr std::array<std::string_view, 2> kModeNames{"Automatic", "Custom"};
constexpr std::array<std::string_view, 4> kWarmthNames{"Off", "Seconds30", "Minute", "Selected"};

std::size_t utf16_units(std::string_view text) { return base::utf8_to_utf16_lossy(text).size(); }

std::string device_path(std::string_view endpoint_id) {
  return std::string(kDevicePathPrefix) + std::string(endpoint_id) + std::string(kDevicePathSuffix);
}

// The endpoint id inside a device-interface path; none for any other text.
std::optional<std::string_view> endpoint_from_path(std::string_view id) {
  if (id.size() <= kDevicePathPrefix.size() + kDevicePathSuffix.size()) return std::nullopt;
  if (!id.starts_with(kDevicePathPrefix) || !id.ends_with(kDevicePathSuffix)) return std::nullopt;
  const std::string_view middle =
      id.substr(kDevicePathPrefix.size(), id.size() - kDevicePathPrefix.size() - kDevicePathSuffix.size());
  if (!base::is_valid_utf8(middle)) return std::nullopt;
  return middle;
}

// A saved id names the endpoint: ignoring ASCII case, a device path by its inner endpoint id.
bool names_endpoint(std::string_view saved_id, std::string_view endpoint_id) {
  return base::ascii_iequals(endpoint_from_path(saved_id).value_or(saved_id), endpoint_id);
}

template <std::size_t N>
std::optional<std::uint8_t> enum_index(const json& value, const std::array<std::string_view, N>& names) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    if (value.is_number_integer() && value.get<std::int64_t>() < 0) return std::nullopt;
    const auto i = value.get<std::uint64_t>();
    if (i >= N) return std::nullopt;
    return static_cast<std::uint8_t>(i);
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (base::ascii_iequals(text, names[i])) return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> small_unsigned(const json& value) {
  if (!value.is_number_integer() && !value.is_number_unsigned()) return std::nullopt;
  if (value.is_number_integer() && value.get<std::int64_t>() < 0) return std::nullopt;
  const auto n = value.get<std::uint64_t>();
  if (n > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

const json* member(const json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// One remembered device of the `microphones` setting; none when it does not read.
std::optional<SavedMicrophone> device_entry(const std::string& id, const json& value) {
  if (!value.is_object()) return std::nullopt;
  SavedMicrophone entry{id, std::nullopt, kWarmthOff};
  if (const json* name = member(value, "name")) {
    if (!name->is_string() || utf16_units(name->get_ref<const std::string&>()) > kMaxNameUnits) return std::nullopt;
  }
  if (const json* warmth = member(value, "warmth")) {
    auto index = enum_index(*warmth, kWarmthNames);
    if (!index) return std::nullopt;
    entry.warmth = *index;
  }
  if (const json* channel = member(value, "channel"); channel && !channel->is_null()) {
    entry.channel = small_unsigned(*channel);
    if (!entry.channel || *entry.channel >= 64) return std::nullopt;
  }
  if (const json* known = member(value, "knownChannels")) {
    auto n = small_unsigned(*known);
    if (!n || *n > 64) return std::nullopt;
  }
  return entry;
}

// The `microphones` object: none when it does not read or is not valid.
std::optional<MicPriorityList> from_microphones(const json& value) {
  if (!value.is_object()) return std::nullopt;
  MicPriorityList list;
  if (const json* mode = member(value, "mode")) {
    auto index = enum_index(*mode, kModeNames);
    if (!index) return std::nullopt;
    list.order_in_use = *index == 1;
  }
  if (const json* warmth = member(value, "migratedWarmth"); warmth && !warmth->is_boolean()) return std::nullopt;
  if (const json* order = member(value, "order")) {
    if (!order->is_array()) return std::nullopt;
    for (const json& id : *order) {
      if (!id.is_string()) return std::nullopt;
      list.order.push_back(id.get<std::string>());
    }
  }
  if (const json* devices = member(value, "devices")) {
    if (!devices->is_object()) return std::nullopt;
    for (const auto& [id, entry] : devices->items()) {
      auto saved = device_entry(id, entry);
      if (!saved) return std::nullopt;
      list.saved.push_back(std::move(*saved));
    }
  }
  if (list.order.size() > kMaxMicrophones || list.saved.size() > kMaxMicrophones) return std::nullopt;
  for (const SavedMicrophone& saved : list.saved) {
    if (saved.id.empty() || utf16_units(saved.id) > kMaxIdUnits) return std::nullopt;
  }
  for (std::size_t i = 0; i < list.order.size(); ++i) {
    const std::string& id = list.order[i];
    if (id.empty() || utf16_units(id) > kMaxIdUnits) return std::nullopt;
    if (std::find(list.order.begin(), list.order.begin() + static_cast<std::ptrdiff_t>(i), id) !=
        list.order.begin() + static_cast<std::ptrdiff_t>(i)) {
      return std::nullopt;
    }
    if (std::none_of(list.saved.begin(), list.saved.end(), [&](const SavedMicrophone& s) { return s.id == id; })) {
      return std::nullopt;
    }
  }
  return list;
}

struct LegacyEntry {
  std::optional<std::string> id;
  bool selected = false;
};

// The older `micPriority` array; none when it does not read.
std::optional<std::vector<LegacyEntry>> legacy_entries(const json& value) {
  if (!value.is_array() || value.size() > kMaxMicrophones) return std::nullopt;
  std::vector<LegacyEntry> entries;
  for (const json& element : value) {
    if (!element.is_object()) return std::nullopt;
    LegacyEntry entry;
    if (const json* id = member(element, "id"); id && !id->is_null()) {
      if (!id->is_string()) return std::nullopt;
      entry.id = id->get<std::string>();
    }
    if (const json* name = member(element, "name"); name && !name->is_string()) return std::nullopt;
    if (const json* warm = member(element, "keepWarm")) {
      if (!warm->is_boolean()) return std::nullopt;
      entry.selected = warm->get<bool>();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool remembered(const MicPriorityList& list, std::string_view id) {
  return std::any_of(list.saved.begin(), list.saved.end(), [&](const SavedMicrophone& s) { return s.id == id; });
}

// The older list made into the newer form.
MicPriorityList migrate(const std::vector<LegacyEntry>& entries, const std::optional<DefaultInput>& default_input) {
  std::optional<std::string> default_id;
  if (default_input) {
    for (const LegacyEntry& entry : entries) {
      if (entry.id && names_endpoint(*entry.id, default_input->id)) {
        default_id = *entry.id;
        break;
      }
    }
    if (!default_id) default_id = device_path(default_input->id);
  }

  MicPriorityList list;
  std::vector<std::string> joined;
  bool order_closed = false;
  for (const LegacyEntry& entry : entries) {
    if (!entry.id) {
      order_closed = true;
      continue;
    }
    if (utf16_units(*entry.id) > kMaxIdUnits || remembered(list, *entry.id) ||
        list.saved.size() >= kMigrationDeviceCap) {
      continue;
    }
    list.saved.push_back({*entry.id, std::nullopt, entry.selected ? kWarmthSelected : kWarmthOff});
    if (!order_closed) joined.push_back(*entry.id);
  }
  if (default_id && !remembered(list, *default_id)) list.saved.push_back({*default_id, std::nullopt, kWarmthOff});

  if (joined.empty()) {
    for (const SavedMicrophone& saved : list.saved) {
      if (!default_id || saved.id != *default_id) list.order.push_back(saved.id);
    }
    list.order_in_use = false;
  } else {
    list.order = std::move(joined);
    list.order_in_use = true;
  }
  return list;
}

const desktop::wasapi_input::EndpointEntry* endpoint_named(const DeviceInventory& inventory, std::string_view id) {
  for (const auto& endpoint : inventory.endpoints) {
    if (endpoint.active && endpoint.id == id) return &endpoint;
  }
  return nullptr;
}

}  // namespace

void MicDeviceList::replace(DeviceInventory inventory) {
  std::lock_guard lock(mu_);
  list_ = std::move(inventory);
}

std::optional<DeviceInventory> MicDeviceList::copy() const {
  std::lock_guard lock(mu_);
  return list_;
}

MicPriorityList microphone_priority_list(const std::optional<json>& microphones,
                                         const std::optional<json>& mic_priority,
                                         const std::optional<DefaultInput>& default_input) {
  if (microphones && !microphones->is_null()) {
    return from_microphones(*microphones).value_or(MicPriorityList{});
  }
  if (!mic_priority) return migrate({}, default_input);
  auto entries = legacy_entries(*mic_priority);
  if (!entries) return MicPriorityList{};
  return migrate(*entries, default_input);
}

MicVerdict choose_from_priority(const MicPriorityList& list, const std::vector<std::string>& endpoint_ids,
                                const std::optional<std::string>& default_endpoint_id) {
  std::optional<std::string> default_candidate;
  if (default_endpoint_id) {
    for (const SavedMicrophone& saved : list.saved) {
      if (names_endpoint(saved.id, *default_endpoint_id)) {
        default_candidate = saved.id;
        break;
      }
    }
    if (!default_candidate) default_candidate = device_path(*default_endpoint_id);
  }

  const auto present = [&](std::string_view id) -> const std::string* {
    for (const std::string& endpoint : endpoint_ids) {
      if (names_endpoint(id, endpoint)) return &endpoint;
    }
    return nullptr;
  };

  std::optional<std::string> winner;
  if (list.order_in_use && !list.order.empty() && !endpoint_ids.empty()) {
    for (const std::string& id : list.order) {
      if (present(id)) {
        winner = id;
        break;
      }
    }
  }
  if (!winner) winner = default_candidate;
  if (!winner) return MicVerdict{std::nullopt, std::nullopt, MicReason::none_named, 0};

  MicVerdict verdict;
  if (const std::string* endpoint = present(*winner)) {
    verdict.device = *endpoint;
  } else {
    verdict.device = default_endpoint_id;
  }
  verdict.reason = winner == default_candidate ? MicReason::default_input : MicReason::from_list;
  for (const SavedMicrophone& saved : list.saved) {
    if (saved.id == *winner) {
      verdict.channel = saved.channel;
      verdict.warmth = saved.warmth;
      break;
    }
  }
  return verdict;
}

std::string_view mic_reason_text(MicReason reason) {
  switch (reason) {
    case MicReason::from_list:
      return "from the microphone list";
    case MicReason::default_input:
      return "Windows' default input";
    case MicReason::none_named:
      break;
  }
  return "Windows' default input (none is named)";
}

MicChoice choose_microphone(const MicDeviceList& devices, const SettingsLookup& read_setting) {
  const std::optional<DeviceInventory> inventory = devices.copy();
  if (!inventory) return MicChoice{"Windows' default input (the device list is not read yet)", std::nullopt, std::nullopt, 0};

  std::optional<DefaultInput> default_input;
  if (inventory->default_endpoint_id) {
    const auto* endpoint = endpoint_named(*inventory, *inventory->default_endpoint_id);
    default_input = DefaultInput{*inventory->default_endpoint_id, endpoint ? endpoint->name : "Microphone"};
  }
  std::optional<json> microphones;
  std::optional<json> mic_priority;
  if (read_setting) {
    microphones = read_setting("microphones");
    mic_priority = read_setting("micPriority");
  }
  const MicPriorityList list = microphone_priority_list(microphones, mic_priority, default_input);

  std::vector<std::string> endpoint_ids;
  for (const auto& endpoint : inventory->endpoints) {
    if (endpoint.active) endpoint_ids.push_back(endpoint.id);
  }
  const MicVerdict verdict = choose_from_priority(list, endpoint_ids, inventory->default_endpoint_id);

  const auto* chosen = verdict.device ? endpoint_named(*inventory, *verdict.device) : nullptr;
  const std::string name = chosen ? chosen->name : "unnamed";
  const std::string channels = verdict.channel ? "channel " + std::to_string(*verdict.channel + 1) : "all channels";
  std::string label = std::string(mic_reason_text(verdict.reason)) + ": " + name + " (" + channels + ")";
  return MicChoice{std::move(label), verdict.device, verdict.channel, verdict.warmth};
}

MicChoice choose_microphone(const MicDeviceList& devices) {
  return choose_microphone(devices, [](std::string_view key) { return platform::settings_read_value(key); });
}

}  // namespace zuvo::hub::dictation::microphone
