#pragma once
// The one-setting change sent by the dictation settings page (`Change`, argument `change` of
// dictation_settings_change): an object tagged by `kind` (case-sensitive), the variant's fields
// in any order, unknown keys ignored; also the array form. Read only; pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "hub/dictation/internal_tag/internal_tag.h"

namespace zuvo::hub::dictation {

enum class ChangeKind : std::uint8_t {
  mode,
  sounds,
  press_return,
  capitalise,
  tail_trim,
  screen_context,
  coding_apps,
  learn_from_fixes,
  place,
  live_words,
  hide_while_talking,
  show_pet,
  media,
  keep,
  pet_size,
  pet_placement,
  keep_pet,
  translate,
  cleanup_level,
  tone,
  style_instructions,
  language,
  microphone,
  device,
};

// "Change::Mode", … as the reader's messages name the variants.
inline constexpr std::array<std::string_view, 24> kChangeVariantNames = {
    "Change::Mode",          "Change::Sounds",         "Change::PressReturn",  "Change::Capitalise",
    "Change::TailTrim",      "Change::ScreenContext",  "Change::CodingApps",   "Change::LearnFromFixes",
    "Change::Place",         "Change::LiveWords",      "Change::HideWhileTalking", "Change::ShowPet",
    "Change::Media",         "Change::Keep",           "Change::PetSize",      "Change::PetPlacement",
    "Change::KeepPet",       "Change::Translate",      "Change::CleanupLevel", "Change::Tone",
    "Change::StyleInstructions", "Change::Language",   "Change::Microphone",   "Change::Device"};

// A change that sets a text choice: {value}.
template <ChangeKind K>
struct ValueChange {
  std::string value;
  static constexpr std::string_view record_name = kChangeVariantNames[static_cast<std::size_t>(K)];
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&ValueChange::value>("value")};
  friend bool operator==(const ValueChange&, const ValueChange&) = default;
};

// A change that turns a setting on or off: {on}.
template <ChangeKind K>
struct SwitchChange {
  bool on = false;
  static constexpr std::string_view record_name = kChangeVariantNames[static_cast<std::size_t>(K)];
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&SwitchChange::on>("on")};
  friend bool operator==(const SwitchChange&, const SwitchChange&) = default;
};

struct KeepChange {
  std::string value;
  bool confirmed = false;  // false when absent
  static constexpr std::string_view record_name = "Change::Keep";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&KeepChange::value>("value"),
                                            base::codec::field<&KeepChange::confirmed>("confirmed", base::codec::defaulted)};
  friend bool operator==(const KeepChange&, const KeepChange&) = default;
};

struct TranslateChange {
  std::string target;
  static constexpr std::string_view record_name = "Change::Translate";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&TranslateChange::target>("target")};
  friend bool operator==(const TranslateChange&, const TranslateChange&) = default;
};

struct StyleInstructionsChange {
  std::string text;
  static constexpr std::string_view record_name = "Change::StyleInstructions";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&StyleInstructionsChange::text>("text")};
  friend bool operator==(const StyleInstructionsChange&, const StyleInstructionsChange&) = default;
};

struct LanguageChange {
  std::string edit;
  std::optional<std::string> code;
  static constexpr std::string_view record_name = "Change::Language";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&LanguageChange::edit>("edit"),
                                            base::codec::field<&LanguageChange::code>("code", base::codec::nullable)};
  friend bool operator==(const LanguageChange&, const LanguageChange&) = default;
};

struct MicrophoneChange {
  std::string edit;
  std::optional<std::string> id;
  static constexpr std::string_view record_name = "Change::Microphone";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&MicrophoneChange::edit>("edit"),
                                            base::codec::field<&MicrophoneChange::id>("id", base::codec::nullable)};
  friend bool operator==(const MicrophoneChange&, const MicrophoneChange&) = default;
};

// A JSON number kept as a 32-bit float.
struct Float32 {
  float value = 0;
  friend bool operator==(const Float32&, const Float32&) = default;
};

struct DeviceChange {
  std::string id;
  std::string warmth;
  std::optional<std::uint16_t> channel;
  std::uint16_t known_channels = 0;
  std::optional<Float32> volume;
  static constexpr std::string_view record_name = "Change::Device";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&DeviceChange::id>("id"), base::codec::field<&DeviceChange::warmth>("warmth"),
      base::codec::field<&DeviceChange::channel>("channel", base::codec::nullable),
      base::codec::field<&DeviceChange::known_channels>("knownChannels"),
      base::codec::field<&DeviceChange::volume>("volume", base::codec::nullable)};
  friend bool operator==(const DeviceChange&, const DeviceChange&) = default;
};

struct Change {
  using Tag = ChangeKind;
  using K = ChangeKind;
  // Alternative i is the variant of ChangeKind i.
  std::variant<ValueChange<K::mode>, SwitchChange<K::sounds>, SwitchChange<K::press_return>,
               SwitchChange<K::capitalise>, SwitchChange<K::tail_trim>, SwitchChange<K::screen_context>,
               SwitchChange<K::coding_apps>, SwitchChange<K::learn_from_fixes>, ValueChange<K::place>,
               ValueChange<K::live_words>, SwitchChange<K::hide_while_talking>, SwitchChange<K::show_pet>,
               ValueChange<K::media>, KeepChange, ValueChange<K::pet_size>, ValueChange<K::pet_placement>,
               SwitchChange<K::keep_pet>, TranslateChange, ValueChange<K::cleanup_level>, ValueChange<K::tone>,
               StyleInstructionsChange, LanguageChange, MicrophoneChange, DeviceChange>
      content;
  static constexpr InternalTagSpec internal_tag{"Change", "kind"};
  friend bool operator==(const Change&, const Change&) = default;
};

// The variant a `kind` text names (whole, case-sensitive); none for any other text.
std::optional<ChangeKind> settings_change_kind(std::string_view text);

enum class DeviceField : std::uint8_t { id, warmth, channel, known_channels, volume };
// The field of a device change a key names; none (the key is ignored) for any other key.
std::optional<DeviceField> device_change_field(std::string_view key);

// Reads the `change` argument from its parsed value; the error is the JSON reader's.
base::codec::CodecResult<Change> read_settings_change(const nlohmann::json& value);

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::dictation::ChangeKind> {
  static constexpr std::array<std::string_view, 24> spellings = {
      "mode",         "sounds",        "pressReturn", "capitalise",       "tailTrim",     "screenContext",
      "codingApps",   "learnFromFixes", "place",      "liveWords",        "hideWhileTalking", "showPet",
      "media",        "keep",          "petSize",     "petPlacement",     "keepPet",      "translate",
      "cleanupLevel", "tone",          "styleInstructions", "language",   "microphone",   "device"};
};

template <>
struct Codec<hub::dictation::Float32> {
  static bool read(JsonReader& r, hub::dictation::Float32& v);
  static bool read_value(const BodyValue& b, hub::dictation::Float32& v, ValueCtx& c);
  static void write(JsonWriter& w, const hub::dictation::Float32& v);
};

}  // namespace zuvo::base::codec
