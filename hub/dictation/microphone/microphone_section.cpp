#include "hub/dictation/microphone/microphone_section.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "hub/platform/settings/settings_store.h"

namespace zuvo::hub::dictation::microphone {
namespace {

namespace mw = desktop::my_words_windows;
using nlohmann::json;

constexpr std::string_view kUnnamed = "Microphone";

bool same_id_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

struct Connected {
  std::string id;  // device-interface path
  std::string name;
};

// What one look at the machine gives: the connected microphones, Windows' default one, and
// whether the inventory could be read.
struct Machine {
  std::vector<Connected> connected;
  std::optional<DefaultMicrophone> default_microphone;
  std::optional<std::string> default_id;  // the default's device-interface path
  bool listed = false;
};

const Connected* connected_named(const Machine& machine, std::string_view id) {
  for (const Connected& mic : machine.connected) {
    if (same_id_ignoring_case(mic.id, id)) return &mic;
  }
  return nullptr;
}

Machine look_at_machine(const MicrophoneSectionServices& services) {
  Machine machine;
  const std::optional<DeviceInventory> inventory = services.inventory ? services.inventory() : std::nullopt;
  if (!inventory) return machine;
  machine.listed = true;
  for (const auto& endpoint : inventory->endpoints) {
    if (endpoint.active) machine.connected.push_back({mw::endpoint_device_path(endpoint.id), endpoint.name});
  }
  if (inventory->default_endpoint_id) {
    machine.default_id = mw::endpoint_device_path(*inventory->default_endpoint_id);
    const Connected* named = connected_named(machine, *machine.default_id);
    machine.default_microphone =
        DefaultMicrophone{*inventory->default_endpoint_id, named ? named->name : std::string(kUnnamed)};
  }
  return machine;
}

// The id dictation would use now: in Custom mode the first ordered id that is connected, else
// Windows' default.
std::optional<std::string> microphone_in_use(const MicrophoneSettings& settings, const Machine& machine) {
  if (settings.mode == mw::MicrophoneMode::custom) {
    for (const std::string& id : settings.order) {
      if (connected_named(machine, id)) return id;
    }
  }
  return machine.default_id;
}

MicrophoneRow row_of(const MicrophoneSettings& settings, const Machine& machine, const std::string& id) {
  const Connected* connected = connected_named(machine, id);
  const mw::MicrophoneEntry* saved = mw::saved_microphone(settings, id);
  MicrophoneRow row;
  row.id = id;
  row.name = connected ? connected->name : saved ? saved->name : std::string(kUnnamed);
  row.connected = connected != nullptr;
  row.saved = saved != nullptr;
  row.channel = saved ? saved->channel : std::nullopt;
  row.known_channels = saved ? saved->known_channels : 0;
  row.warmth = std::string(mw::warmth_name(saved ? saved->warmth : mw::Warmth::off));
  return row;
}

MicrophonesView section_view(const MicrophoneSettings& settings, const Machine& machine) {
  MicrophonesView view;
  if (settings.mode == mw::MicrophoneMode::automatic) {
    view.choice = "automatic";
  } else if (settings.order.size() == 1) {
    view.choice = "device";
    view.chosen = settings.order.front();
  } else {
    view.choice = "customOrder";
  }
  const std::optional<std::string> in_use = microphone_in_use(settings, machine);
  const Connected* used = in_use ? connected_named(machine, *in_use) : nullptr;
  view.in_use = used ? used->name : "No microphone found";
  for (const Connected& mic : machine.connected) view.connected.push_back(row_of(settings, machine, mic.id));
  if (view.chosen && !connected_named(machine, *view.chosen)) {
    view.connected.push_back(row_of(settings, machine, *view.chosen));
  }
  for (const std::string& id : settings.order) view.order.push_back(row_of(settings, machine, id));
  view.listed = machine.listed;
  return view;
}

// The name a newly remembered device gets: the view row's with exactly this id.
std::string view_name(const MicrophonesView& view, std::string_view id) {
  for (const auto* rows : {&view.connected, &view.order}) {
    for (const MicrophoneRow& row : *rows) {
      if (row.id == id) return row.name;
    }
  }
  return std::string(kUnnamed);
}

// Applies the edit and stores the result when it changed anything; answers the section after.
std::expected<MicrophonesView, CommandError> edit_and_store(const MicrophoneSectionServices& services,
                                                            const Machine& machine, const MicrophoneSettings& stored,
                                                            const mw::MicrophoneEdit& edit) {
  const std::optional<MicrophoneSettings> changed = mw::apply_microphone_change(stored, edit);
  if (!changed) return section_view(stored, machine);
  if (!services.write_microphones) return std::unexpected(CommandError{"storage", "The microphone setting could not be saved."});
  if (auto written = services.write_microphones(mw::microphone_settings_to_json(*changed)); !written) {
    return std::unexpected(written.error());
  }
  return section_view(read_microphone_settings(services.read_setting, machine.default_microphone), machine);
}

CommandError invalid_request(std::string message) { return CommandError{"invalid_request", std::move(message)}; }

}  // namespace

MicrophoneSettings read_microphone_settings(const SettingsLookup& read_setting,
                                            const std::optional<DefaultMicrophone>& default_microphone) {
  std::optional<json> microphones;
  std::optional<json> mic_priority;
  if (read_setting) {
    microphones = read_setting("microphones");
    mic_priority = read_setting("micPriority");
  }
  return mw::microphone_settings_from_values(microphones, mic_priority, default_microphone);
}

MicrophonesView build_microphone_section(const MicrophoneSectionServices& services) {
  const Machine machine = look_at_machine(services);
  return section_view(read_microphone_settings(services.read_setting, machine.default_microphone), machine);
}

std::expected<MicrophonesView, CommandError> apply_microphone_section_change(const MicrophoneSectionServices& services,
                                                                              const MicrophoneChange& change) {
  const auto kind = mw::microphone_edit_kind(change.edit);
  if (!kind) return std::unexpected(invalid_request("not a valid microphone change"));
  const Machine machine = look_at_machine(services);
  const MicrophoneSettings stored = read_microphone_settings(services.read_setting, machine.default_microphone);
  mw::MicrophoneEdit edit;
  edit.kind = *kind;
  edit.id = change.id.value_or("");
  edit.name = view_name(section_view(stored, machine), edit.id);
  return edit_and_store(services, machine, stored, edit);
}

std::expected<MicrophonesView, CommandError> apply_device_section_change(const MicrophoneSectionServices& services,
                                                                          const DeviceChange& change) {
  const auto warmth = mw::warmth_from_name(change.warmth);
  if (!warmth) return std::unexpected(invalid_request("not a valid choice"));
  if (change.volume) {
    if (auto checked = check_input_volume(change.id, change.volume->value); !checked) {
      return std::unexpected(checked.error());
    }
    if (!services.set_input_volume) return std::unexpected(CommandError{"unavailable", "Could not set the input volume."});
    if (auto set = services.set_input_volume(change.id, change.volume->value); !set) return std::unexpected(set.error());
  }
  const Machine machine = look_at_machine(services);
  const MicrophoneSettings stored = read_microphone_settings(services.read_setting, machine.default_microphone);
  mw::MicrophoneEdit edit;
  edit.kind = mw::MicrophoneEdit::Kind::device;
  edit.id = change.id;
  edit.name = view_name(section_view(stored, machine), edit.id);
  edit.warmth = *warmth;
  edit.channel = change.channel;
  edit.known_channels = change.known_channels;
  return edit_and_store(services, machine, stored, edit);
}

std::expected<void, CommandError> check_input_volume(std::string_view id, float volume) {
  if (!(volume >= 0.0f && volume <= 1.0f)) return std::unexpected(invalid_request("not a valid volume"));
  if (!mw::endpoint_id_from_device_path(id)) {
    return std::unexpected(CommandError{"not_connected", "Connect this microphone first."});
  }
  return {};
}

MicrophoneSectionServices hub_microphone_section_services(std::shared_ptr<os::Microphones> microphones) {
  MicrophoneSectionServices services;
  services.inventory = [microphones = std::move(microphones)]() -> std::optional<DeviceInventory> {
    if (!microphones) return std::nullopt;
    auto inventory = desktop::wasapi_input::capture_device_inventory(microphones);
    if (!inventory) return std::nullopt;
    return std::move(*inventory);
  };
  services.read_setting = [](std::string_view key) { return platform::settings_read_value(key); };
  services.write_microphones = [](const json& value) -> std::expected<void, CommandError> {
    auto written = platform::settings_apply_local({{"microphones", value}});
    if (!written) return std::unexpected(CommandError{written.error().kind, written.error().message});
    return {};
  };
  services.set_input_volume = [](std::string_view, float) -> std::expected<void, CommandError> {
    // This machine has no endpoint volume control behind the platform layer yet.
    return std::unexpected(CommandError{"unavailable", "Could not set the input volume."});
  };
  return services;
}

}  // namespace zuvo::hub::dictation::microphone
