#include "hub/dictation/microphone/microphone_choice.h"

#include <utility>

#include "desktop/my_words_windows/microphone_settings.h"
#include "hub/platform/settings/settings_store.h"

namespace zuvo::hub::dictation::microphone {
namespace {

using desktop::my_words_windows::endpoint_device_path;
using nlohmann::json;

// A saved id names the endpoint: ignoring ASCII case, a device path by its inner endpoint id.
bool names_endpoint(std::string_view saved_id, std::string_view endpoint_id) {
  return desktop::my_words_windows::same_microphone(saved_id, endpoint_id);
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
  std::optional<desktop::my_words_windows::DefaultMicrophone> default_microphone;
  if (default_input) default_microphone.emplace(default_input->id, default_input->name);
  const auto settings =
      desktop::my_words_windows::microphone_settings_from_values(microphones, mic_priority, default_microphone);
  MicPriorityList list;
  for (const auto& [id, entry] : settings.devices) {
    list.saved.push_back({id, entry.channel, static_cast<std::uint8_t>(entry.warmth)});
  }
  list.order = settings.order;
  list.order_in_use = settings.mode == desktop::my_words_windows::MicrophoneMode::custom;
  return list;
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
    if (!default_candidate) default_candidate = endpoint_device_path(*default_endpoint_id);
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
