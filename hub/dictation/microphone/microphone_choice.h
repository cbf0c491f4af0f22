#pragma once
// Which microphone a dictation take uses now: from the device list the take microphone keeps
// (the last microphone inventory read), the user's microphone settings and the priority policy
// (the user's ordered list first, else Windows' default input), with a label for the log and how
// long the microphone may stay warm after a take.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/wasapi_input/inventory.h"

namespace zuvo::hub::dictation::microphone {

using desktop::wasapi_input::DeviceInventory;

struct MicChoice {
  std::string label;                    // reason, name and channels, for log lines
  std::optional<std::string> device;    // endpoint id; none: Windows' default input
  std::optional<std::uint16_t> channel; // the one channel to take, from 0; none: all
  std::uint8_t warmth = 0;              // 0..3: how long the microphone may stay warm
  friend bool operator==(const MicChoice&, const MicChoice&) = default;
};

// The device list shared with the device-list thread: absent until its first read. Thread-safe;
// each call holds the list's lock only for the copy.
class MicDeviceList {
 public:
  void replace(DeviceInventory inventory);
  std::optional<DeviceInventory> copy() const;

 private:
  mutable std::mutex mu_;  // guards list_
  std::optional<DeviceInventory> list_;
};

// Windows' default input as the policy sees it: the endpoint id and its name.
struct DefaultInput {
  std::string id;
  std::string name;
};

// A remembered microphone: its saved id (an endpoint id or its device-interface path), the
// channel to take and its warmth.
struct SavedMicrophone {
  std::string id;
  std::optional<std::uint16_t> channel;
  std::uint8_t warmth = 0;
  friend bool operator==(const SavedMicrophone&, const SavedMicrophone&) = default;
};

struct MicPriorityList {
  std::vector<SavedMicrophone> saved;
  std::vector<std::string> order;
  bool order_in_use = false;  // the user chose the order (custom mode)
  friend bool operator==(const MicPriorityList&, const MicPriorityList&) = default;
};

// The priority list from the settings `microphones` (an object: mode, order, devices) or, when
// that is absent or null, the older `micPriority` (an array of at most 64 entries) made into the
// same form. An unreadable or invalid value gives an empty list not in use. Pure.
MicPriorityList microphone_priority_list(const std::optional<nlohmann::json>& microphones,
                                         const std::optional<nlohmann::json>& mic_priority,
                                         const std::optional<DefaultInput>& default_input);

enum class MicReason : std::uint8_t { from_list = 0, default_input = 1, none_named = 2 };

struct MicVerdict {
  std::optional<std::string> device;
  std::optional<std::uint16_t> channel;
  MicReason reason = MicReason::none_named;
  std::uint8_t warmth = 0;
  friend bool operator==(const MicVerdict&, const MicVerdict&) = default;
};

// The policy's choice among the present endpoints: the first ordered microphone that is present
// when the order is in use, else the default input. Ids match ignoring ASCII case, a
// device-interface path by the endpoint id inside it. Pure.
MicVerdict choose_from_priority(const MicPriorityList& list, const std::vector<std::string>& endpoint_ids,
                                const std::optional<std::string>& default_endpoint_id);

// "from the microphone list", "Windows' default input", "Windows' default input (none is named)".
std::string_view mic_reason_text(MicReason reason);

// Reads one settings key; none when it is not stored.
using SettingsLookup = std::function<std::optional<nlohmann::json>(std::string_view key)>;

// The choice now. Never fails. Takes the device list's lock for the copy only, then reads the
// settings `microphones` and `micPriority` through `read_setting`.
MicChoice choose_microphone(const MicDeviceList& devices, const SettingsLookup& read_setting);
// The same with the hub's settings store.
MicChoice choose_microphone(const MicDeviceList& devices);

}  // namespace zuvo::hub::dictation::microphone
