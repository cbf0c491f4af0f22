#pragma once
// The microphone section of the dictation settings view and its two changes: "microphone"
// (automatic, custom order, choose, add, remove, forget, up, down) and "device" (warmth, channel,
// known channels and input volume of one microphone). Ids are device-interface paths.
//
// Thread-safety: the functions keep no state; the services given must be safe to call from the
// calling thread. A change reads, edits and writes the setting without a lock of its own: callers
// serialise changes (the settings commands run one at a time).

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/my_words_windows/microphone_settings.h"
#include "desktop/wasapi_input/inventory.h"
#include "hub/dictation/microphone/microphone_choice.h"
#include "hub/dictation/settings_view/settings_change.h"
#include "hub/dictation/settings_view/settings_view.h"
#include "hub/lib/command_routing.h"

namespace zuvo::hub::dictation::microphone {

using desktop::my_words_windows::DefaultMicrophone;
using desktop::my_words_windows::MicrophoneSettings;

struct MicrophoneSectionServices {
  // The microphone inventory now; none when it cannot be read.
  std::function<std::optional<DeviceInventory>()> inventory;
  SettingsLookup read_setting;
  // Stores the `microphones` value; the error is the command's answer.
  std::function<std::expected<void, CommandError>(const nlohmann::json& microphones)> write_microphones;
  // Sets the input volume (0..1, already checked) of the microphone with this device-interface path.
  std::function<std::expected<void, CommandError>(std::string_view id, float volume)> set_input_volume;
};

// The stored setting (`microphones`, else the migrated `micPriority`, else the default).
MicrophoneSettings read_microphone_settings(const SettingsLookup& read_setting,
                                            const std::optional<DefaultMicrophone>& default_microphone);

MicrophonesView build_microphone_section(const MicrophoneSectionServices& services);

// Both answer the section after the change; a change that changes nothing or would make the
// setting invalid writes nothing. Refusals: "invalid_request" ("not a valid microphone change",
// "not a valid choice", "not a valid volume"), and the volume and write failures of the services.
std::expected<MicrophonesView, CommandError> apply_microphone_section_change(const MicrophoneSectionServices& services,
                                                                              const MicrophoneChange& change);
std::expected<MicrophonesView, CommandError> apply_device_section_change(const MicrophoneSectionServices& services,
                                                                          const DeviceChange& change);

// Checks a volume change before the platform is asked: 0..1 and a device-interface path.
std::expected<void, CommandError> check_input_volume(std::string_view id, float volume);

// The hub's services: the inventory scan of `microphones`, the hub settings store, no volume
// control on this machine (a volume change answers that the volume could not be set).
MicrophoneSectionServices hub_microphone_section_services(std::shared_ptr<os::Microphones> microphones);

}  // namespace zuvo::hub::dictation::microphone
