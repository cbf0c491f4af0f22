#pragma once
// What comes back from typing a take's text: the paste thread's typed-words report, the
// insertion check's verdict, and the delivery state the take's history entry records. Values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/links/take_id.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::take {

// What the paste thread saw: the text was posted; typing failed; or it was typed but part of it
// may be missing.
enum class TypedVerdict : std::uint8_t { Posted = 0, Failed = 1, Ambiguous = 2 };

// "Posted", "Failed", "Ambiguous".
std::string_view typed_verdict_name(TypedVerdict verdict);

// The application that received the keys.
struct DeliveryTarget {
  std::optional<std::string> path;
  std::optional<std::string> resolved_path;  // preferred over `path` when present
  os::WindowId window = os::kNoWindow;

  const std::optional<std::string>& exe_path() const { return resolved_path ? resolved_path : path; }
};

struct TypedWordsReport {
  TakeId take = 0;
  TypedVerdict verdict = TypedVerdict::Posted;
  std::optional<std::string> reason;  // read only for Failed
  std::optional<DeliveryTarget> target;
  bool check_follows = false;  // an insertion check for this take will follow
};

// The insertion check: 0 and 2 the words arrived; 1 the app never read them; 3 the field did not
// take them.
using CheckVerdict = std::uint8_t;
bool check_words_arrived(CheckVerdict verdict);

inline constexpr std::string_view kInsertionRejected = "insertionRejected";
inline constexpr std::string_view kTargetNotWritable = "targetNotWritable";

// The delivery state written with the take's history entry.
struct DeliveryState {
  enum class Kind : std::uint8_t { typed, uncertain, not_inserted };
  Kind kind = Kind::typed;
  std::string reason;  // with not_inserted only

  static DeliveryState typed() { return {Kind::typed, {}}; }
  static DeliveryState uncertain() { return {Kind::uncertain, {}}; }
  // A missing reason reads "insertionRejected".
  static DeliveryState not_inserted(std::optional<std::string> reason);
  friend bool operator==(const DeliveryState&, const DeliveryState&) = default;
};

// "typed", "uncertain", "not inserted (<reason>)": for logs and test messages.
std::string delivery_state_text(const DeliveryState& state);

}  // namespace zuvo::hub::dictation::take
