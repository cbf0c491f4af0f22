#pragma once
// The shortcut records the home screen hands to the hub: `DictateInput` (argument `dictate`) and
// `AskZuvoInput` (argument `askZuvo`), with the shortcut `Mode` they share. Read only, from a
// parsed value: an object (unknown members skipped) or the array of the members in order. Pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::hub::platform {

// How a speech shortcut works.
enum class Mode : std::uint8_t { hold, toggle, hybrid };

struct DictateInput {
  Mode mode = Mode::hold;  // required; null is refused
  std::vector<std::string> keys;

  static constexpr std::string_view record_name = "DictateInput";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&DictateInput::mode>("mode"),
                                            base::codec::field<&DictateInput::keys>("keys")};
  friend bool operator==(const DictateInput&, const DictateInput&) = default;
};

struct AskZuvoInput {
  std::vector<std::string> keys;
  std::optional<Mode> mode;  // null or absent: none
  bool hands_free = false;

  static constexpr std::string_view record_name = "AskZuvoInput";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&AskZuvoInput::keys>("keys"),
                                            base::codec::field<&AskZuvoInput::mode>("mode", base::codec::defaulted),
                                            base::codec::field<&AskZuvoInput::hands_free>("handsFree",
                                                                                          base::codec::defaulted)};
  friend bool operator==(const AskZuvoInput&, const AskZuvoInput&) = default;
};

// A `Mode`: the name as a string, or {"name": null}; the JSON reader's error otherwise.
base::codec::CodecResult<Mode> read_mode(const nlohmann::json& value);
// null gives none; anything else is read as a `Mode`.
base::codec::CodecResult<std::optional<Mode>> read_optional_mode(const nlohmann::json& value);

base::codec::CodecResult<DictateInput> read_dictate_input(const nlohmann::json& value);
base::codec::CodecResult<AskZuvoInput> read_ask_zuvo_input(const nlohmann::json& value);

}  // namespace zuvo::hub::platform

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::platform::Mode> {
  static constexpr std::array<std::string_view, 3> spellings = {"hold", "toggle", "hybrid"};
};

}  // namespace zuvo::base::codec
