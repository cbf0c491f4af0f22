#pragma once
// The shortcut editor's arguments: `target` of `dictation_shortcut_record` (a `ShortcutTarget`
// name) and `action` of `dictation_shortcut_change`: an object tagged by `kind`, found wherever it
// stands; keys other than the variant's fields are ignored. `remove` carries `index`, which may
// also be given as the one-element array form ["remove", 0]. Read only; pure.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "hub/dictation/internal_tag/internal_tag.h"
#include "hub/dictation/shortcut_view/shortcut_view.h"

namespace zuvo::hub::dictation {

enum class ActionKind : std::uint8_t {
  remove,
  use_default,
  copy_from_history_remove,
  copy_from_history_default,
  clear_dictation_remove,
};

// Removes the main shortcut at `index`.
struct ActionRemove {
  std::uint64_t index = 0;
  static constexpr std::string_view record_name = "Action::Remove";
  static constexpr bool struct_variant = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&ActionRemove::index>("index")};
  friend bool operator==(const ActionRemove&, const ActionRemove&) = default;
};

struct Action {
  using Tag = ActionKind;
  std::variant<ActionRemove, Unit, Unit, Unit, Unit> content;
  static constexpr InternalTagSpec internal_tag{"Action", "kind"};
  friend bool operator==(const Action&, const Action&) = default;
};

// Each yields the value or the JSON reader's error.
base::codec::CodecResult<Action> read_action(const nlohmann::json& value);
base::codec::CodecResult<ShortcutTarget> read_shortcut_target(const nlohmann::json& value);

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::dictation::ActionKind> {
  static constexpr std::array<std::string_view, 5> spellings = {
      "remove", "useDefault", "copyFromHistoryRemove", "copyFromHistoryDefault", "clearDictationRemove"};
};

}  // namespace zuvo::base::codec
