#pragma once
// The `shortcut` object of the dictation settings view: the shortcuts as key-name chords, their
// labels, and which one is being recorded (`ShortcutTarget`, null while none). Written as compact
// JSON in declared order. Pure values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"

namespace zuvo::hub::dictation {

enum class ShortcutTarget : std::uint8_t { first, another, copy_from_history, clear_dictation };

using Chords = std::vector<std::vector<std::string>>;

struct ShortcutView {
  std::optional<ShortcutTarget> recording;
  std::optional<std::string> instructions;
  std::optional<std::string> hint;
  Chords shortcuts;
  std::vector<std::string> labels;
  bool is_default = false;
  Chords copy_from_history;
  bool copy_from_history_is_default = false;
  Chords clear_dictation;
  bool can_record = false;

  static constexpr std::string_view record_name = "ShortcutView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&ShortcutView::recording>("recording", base::codec::nullable),
      base::codec::field<&ShortcutView::instructions>("instructions", base::codec::nullable),
      base::codec::field<&ShortcutView::hint>("hint", base::codec::nullable),
      base::codec::field<&ShortcutView::shortcuts>("shortcuts"),
      base::codec::field<&ShortcutView::labels>("labels"),
      base::codec::field<&ShortcutView::is_default>("isDefault"),
      base::codec::field<&ShortcutView::copy_from_history>("copyFromHistory"),
      base::codec::field<&ShortcutView::copy_from_history_is_default>("copyFromHistoryIsDefault"),
      base::codec::field<&ShortcutView::clear_dictation>("clearDictation"),
      base::codec::field<&ShortcutView::can_record>("canRecord")};
};

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::dictation::ShortcutTarget> {
  static constexpr std::array<std::string_view, 4> spellings = {"first", "another", "copyFromHistory",
                                                                "clearDictation"};
};

}  // namespace zuvo::base::codec
