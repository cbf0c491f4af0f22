#pragma once
// The pet window's view (payload of "dictation://pet") and the quick-insert search row. Both are
// written as compact JSON objects, members in declared order, every member present (absent
// optional values as null). Only written; pure values.

#include <cstdint>
#include <optional>
#include <string>

#include "base/codec/codec.h"
#include "hub/dictation/pill/pill_state.h"

namespace zuvo::hub::dictation {

struct PetView {
  std::string asset;  // the animation to play
  std::string state;  // accessible label
  std::optional<std::string> bubble;
  std::optional<std::string> app;
  std::optional<std::string> words;
  std::optional<std::string> note;
  bool listening = false;
  bool active = false;
  bool animate = false;
  std::int32_t side = 0;  // picture size in pixels
  bool top_fixed = false;
  bool leading_fixed = false;
  std::optional<PillState> card;  // a state of a card kind, shown beside the pet

  static constexpr std::string_view record_name = "PetView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&PetView::asset>("asset"),
      base::codec::field<&PetView::state>("state"),
      base::codec::field<&PetView::bubble>("bubble", base::codec::nullable),
      base::codec::field<&PetView::app>("app", base::codec::nullable),
      base::codec::field<&PetView::words>("words", base::codec::nullable),
      base::codec::field<&PetView::note>("note", base::codec::nullable),
      base::codec::field<&PetView::listening>("listening"),
      base::codec::field<&PetView::active>("active"),
      base::codec::field<&PetView::animate>("animate"),
      base::codec::field<&PetView::side>("side"),
      base::codec::field<&PetView::top_fixed>("topFixed"),
      base::codec::field<&PetView::leading_fixed>("leadingFixed"),
      base::codec::field<&PetView::card>("card", base::codec::nullable)};
};

// One row of the `rows` answered by dictation_quick_insert_search; `source` and `id` name the
// picked item for dictation_quick_insert_copy.
struct QuickInsertRow {
  std::string source;  // "history", "phrases" or "favorites"
  std::string id;
  std::string text;
  std::string subtitle;

  static constexpr std::string_view record_name = "QuickInsertRow";
  static constexpr auto fields =
      std::tuple{base::codec::field<&QuickInsertRow::source>("source"), base::codec::field<&QuickInsertRow::id>("id"),
                 base::codec::field<&QuickInsertRow::text>("text"),
                 base::codec::field<&QuickInsertRow::subtitle>("subtitle")};
};

// A card beside the pet only when the state is of a card kind; any other state gives none.
std::optional<PillState> pet_card(const PillState& s);

}  // namespace zuvo::hub::dictation
