#pragma once
// The dictation pill's state (`PillState`) and the notices that dictation shows in it. A state is
// handed to the pill as a JSON value object, so its text lists members in byte order of their
// names; the pill controller adds its own members to that object before sending it. Pure values;
// any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::hub::dictation {

// No take: the pill shows nothing.
struct PillRest {};
// The microphone is open; a label starting with "Starting" is drawn with the start-up animation.
struct PillListening {
  std::string label;
};
// Listening, with the words heard so far.
struct PillWords {
  std::string text;
};
struct PillHandsFree {
  std::uint64_t since_ms = 0;
  std::optional<std::string> words;  // null when nothing was heard yet
  std::uint8_t lines = 0;
  std::string finish_key;
};
// The take is being processed; `word` is the stage word shown.
struct PillWorking {
  std::string word;
};
// Folded into a chip drawn at `height` / 22 scale; `listening` picks the level meter.
struct PillChip {
  bool listening = false;
  std::uint8_t height = 0;
};
struct PillInserted {};
struct PillNotice {
  std::string icon;
  std::string title;
  std::optional<std::string> detail;
  bool problem = false;
  std::optional<std::string> opens;  // the hub page a click opens; member left out when none
};
struct LearnPair {
  std::string old_word;  // as recognised
  std::string new_word;  // what the user put in its place
};
struct PillLearnCard {
  std::uint64_t id = 0;
  std::vector<LearnPair> pairs;
  std::string title;
  std::string dismiss_help;
  std::string hint;
  std::uint64_t ms = 0;  // how long the card stays
  bool added = false;
};
// A dictation that could not be delivered was kept; the card offers to copy it.
struct Card {
  std::string eyebrow;
  std::string title;
  std::optional<std::string> sentence;
  std::string quote;
  std::string open_history;
  std::string dismiss;
  std::string dismiss_help;
  std::string copy;
  std::string copy_help;
};

struct PillState {
  // Alternatives in the kinds' own order; `kind` names them.
  std::variant<PillRest, PillListening, PillWords, PillHandsFree, PillWorking, PillChip, PillInserted, PillNotice,
               PillLearnCard, Card>
      state;
};

// "rest", "listening", … "keptSafe".
std::string_view pill_kind(const PillState& s);
// A learn card or a kept-safe card: the kinds that the pet view may carry.
bool is_card_kind(const PillState& s);

// The state as a JSON value object tagged by `kind`. Never fails.
nlohmann::json pill_state_value(const PillState& s);

// A "warning" notice marked as a problem; `opens` set only when a page is given.
PillState pill_warning_notice(std::string title, std::string detail, std::optional<std::string> page = std::nullopt);
// The notice of a take that could not finish but whose recording was kept.
PillState pill_unfinished_notice();

}  // namespace zuvo::hub::dictation

namespace zuvo::base::codec {

// Written as its JSON value (members in name order); never read.
template <>
struct Codec<hub::dictation::PillState> {
  static void write(JsonWriter& w, const hub::dictation::PillState& v);
};

}  // namespace zuvo::base::codec
