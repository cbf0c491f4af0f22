#pragma once
// The dictation setting `microphones` (mode, order, remembered devices with their capture
// options), its migration from the older `micPriority` list, its edits, the identity rules of
// microphone ids and the texts for microphone start failures. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::my_words_windows {

enum class Warmth : std::uint8_t { off = 0, seconds30 = 1, minute = 2, selected = 3 };
enum class MicrophoneMode : std::uint8_t { automatic = 0, custom = 1 };

struct MicrophoneEntry {
  std::string name = "Microphone";
  std::optional<std::uint16_t> channel;
  std::uint16_t known_channels = 0;
  Warmth warmth = Warmth::off;
  friend bool operator==(const MicrophoneEntry&, const MicrophoneEntry&) = default;
};

// An index 0..names.size()-1 from an integer in range or a name in any ASCII case; else none.
std::optional<std::size_t> enum_index_from_json(const nlohmann::json& value, const std::vector<std::string_view>& names);
// None when the value is not a valid entry (wrong types or out of range).
std::optional<MicrophoneEntry> microphone_entry_from_json(const nlohmann::json& value);

struct MicrophoneSettings {
  MicrophoneMode mode = MicrophoneMode::automatic;
  std::vector<std::string> order;
  std::vector<std::pair<std::string, MicrophoneEntry>> devices;  // in the order remembered
  bool migrated_warmth = false;
  friend bool operator==(const MicrophoneSettings&, const MicrophoneSettings&) = default;
};

// Windows' default capture microphone as an endpoint id and a name.
struct DefaultMicrophone {
  std::string endpoint_id;
  std::string name;
};

// The device-interface path of an endpoint id, and back (none for any other text).
std::string endpoint_device_path(std::string_view endpoint_id);
std::optional<std::string> endpoint_id_from_device_path(std::string_view text);
// A stored id (path or endpoint id) names a connected endpoint id, ignoring ASCII case.
bool same_microphone(std::string_view stored_id, std::string_view connected_id);
std::optional<Warmth> warmth_from_name(std::string_view name);
std::string_view warmth_name(Warmth warmth);

std::optional<MicrophoneSettings> microphone_settings_from_json(const nlohmann::json& value);
bool microphone_settings_valid(const MicrophoneSettings& settings);
nlohmann::json microphone_settings_to_json(const MicrophoneSettings& settings);
const MicrophoneEntry* saved_microphone(const MicrophoneSettings& settings, std::string_view id);

struct LegacyMicrophone {
  std::string name;
  std::optional<std::string> id;
  bool selected = false;
};
// The entries of the older `micPriority` array; none when an element does not read.
std::optional<std::vector<LegacyMicrophone>> legacy_microphone_list(const nlohmann::json& value);
MicrophoneSettings migrate_legacy_microphones(const std::vector<LegacyMicrophone>& entries,
                                              const std::optional<std::pair<std::string, std::string>>& default_id_name,
                                              bool warmth_flag);

// The setting from the stored `microphones` and `micPriority` values: a valid `microphones`
// object, else (when it is missing or null) the migrated `micPriority`, else the default value.
MicrophoneSettings microphone_settings_from_values(const std::optional<nlohmann::json>& microphones,
                                                   const std::optional<nlohmann::json>& mic_priority,
                                                   const std::optional<DefaultMicrophone>& default_microphone);

struct MicrophoneEdit {
  enum class Kind { automatic, custom_order, choose, add, remove, forget, up, down, device } kind = Kind::automatic;
  std::string id;
  std::string name = "Microphone";  // for a newly remembered device
  Warmth warmth = Warmth::off;      // device
  std::optional<std::uint16_t> channel;
  std::uint16_t known_channels = 0;
};
// The edit named by a "microphone" change's `edit` word; none for an unknown word.
std::optional<MicrophoneEdit::Kind> microphone_edit_kind(std::string_view word);
// The new setting, or none when the edit changes nothing or its result is not valid.
std::optional<MicrophoneSettings> apply_microphone_change(const MicrophoneSettings& settings, const MicrophoneEdit& edit);

struct MicrophoneErrorText {
  std::string_view title;
  std::string_view hint;
  friend bool operator==(const MicrophoneErrorText&, const MicrophoneErrorText&) = default;
};
MicrophoneErrorText microphone_error_message(std::string_view failure);

}  // namespace zuvo::desktop::my_words_windows
