#pragma once
// The take runtime's insertion handshake as delivery and the paste job drive it: the events they
// send, the runtime's answer (its effects and an optional refusal code) and the dispatch check.
// The runtime itself judges each event; it is handed in. Values are pure; a TakeHandshake is
// used by one thread at a time (the take thread, then the paste thread for the dispatch check).

#include <array>
#include <utility>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hub/dictation/take/delivery/delivery_services.h"

namespace zuvo::hub::dictation::take {

enum class RuntimeEffectKind : std::uint8_t {
  process = 0,
  commit_result = 1,
  commit_held_audio = 2,
  record_retry = 3,
  record_deletion = 4,
  delete_audio = 5,
  release_custody = 6,
  check_insertion = 7,
  record_insertion_attempt = 8,
  insert = 9,
  dispatch = 10,
  review = 11,
  cancel_effects = 12,
};

// "process", "commit-result", … "cancel-effects".
std::string_view runtime_effect_name(RuntimeEffectKind kind);

struct RuntimeEffect {
  RuntimeEffectKind kind = RuntimeEffectKind::process;
  std::uint64_t id = 0;
  std::uint8_t flag = 0;  // the route of "process", the flag byte of "commit-result"
};

// The runtime's answer to one event.
struct RuntimeStep {
  std::vector<RuntimeEffect> effects;
  bool admitted = false;
  std::optional<std::string> refusal;  // "newer_capture", "target_unavailable", …
};

// The first effect of that kind, else none.
std::optional<RuntimeEffect> find_effect(const RuntimeStep& step, RuntimeEffectKind kind);
// Effect names joined by "+", or "none".
std::string runtime_effect_summary(const RuntimeStep& step);
// The step as the delivery outcome logs a runtime answer: the summary, and the refusal code.
RuntimeAnswer runtime_answer(const RuntimeStep& step);

// Copied into every event.
struct TakeIdentity {
  std::string entry_id;
  std::string second_id;
  std::array<std::uint8_t, 16> capture_stamp{};
};

// What the runtime judges at the dispatch check, byte for byte: newest capture, 0, account,
// then eight fixed bytes (1, 1, 0, 0, 1, 1, 255, 255). The paste job refreshes the
// newest-capture, account and target bytes; the target byte is the first fixed one, in line
// with the order of the runtime's refusal reasons (newer capture, …, account, target, …).
struct InsertionConditions {
  std::array<std::uint8_t, 11> bytes{0, 0, 0, 1, 1, 0, 0, 1, 1, 255, 255};

  static InsertionConditions make(bool newest_capture, bool account);
  bool newest_capture() const { return bytes[0] != 0; }
  bool account() const { return bytes[2] != 0; }
  void set_newest_capture(bool on) { bytes[0] = on ? 1 : 0; }
  void set_account(bool on) { bytes[2] = on ? 1 : 0; }
  bool target() const { return bytes[3] != 0; }
  void set_target(bool on) { bytes[3] = on ? 1 : 0; }
  friend bool operator==(const InsertionConditions&, const InsertionConditions&) = default;
};

namespace runtime_event {
struct ResultCommitted {
  std::uint64_t effect = 0;
  std::uint8_t value = 1;
};
struct InsertionChecked {
  std::uint64_t effect = 0;
  bool newest_capture = false;
  bool account = false;  // sent as the bytes 0, newest, 0, account
};
struct AttemptRecorded {
  std::uint64_t effect = 0;
  std::uint8_t value = 1;
};
struct InsertReady {
  std::pair<std::uint64_t, std::uint64_t> pair{1, 0};
  InsertionConditions conditions;
  std::uint64_t effect = 0;
};
}  // namespace runtime_event

struct RuntimeEvent {
  using Variant = std::variant<runtime_event::ResultCommitted, runtime_event::InsertionChecked,
                               runtime_event::AttemptRecorded, runtime_event::InsertReady>;
  TakeIdentity identity;
  Variant event;
};

// A take's own instance of the take runtime. As a delivery `TakeInsertionRuntime` it also hears the typed
// words once the paste job ends.
class TakeHandshake : public TakeInsertionRuntime {
 public:
  // Judges the event, updates the runtime's own flags and answers its effects.
  virtual RuntimeStep take_runtime_step(const RuntimeEvent& event) = 0;
};

// The outcome code of a dispatch refusal: "newer_capture" → "interruptedBeforeAttempt",
// "target_unavailable" → "noFrontmostApplication", anything else or none → "insertionRejected".
std::string dispatch_refusal_outcome(const std::optional<std::string>& code);

inline constexpr std::string_view kInterruptedBeforeAttempt = "interruptedBeforeAttempt";
inline constexpr std::string_view kNoFrontmostApplication = "noFrontmostApplication";

}  // namespace zuvo::hub::dictation::take
