#pragma once
// The insertion context of a take: the text before the caret read while the
// user speaks, the memory of what the hub typed last, and smart spacing of
// the take's text from them. The records are process-wide single slots, each
// under its own lock, tagged with the take generation they belong to.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/insertion/paste_field.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

// The take's final text, written just before it is queued.
struct PendingInsertion {
  std::string text{};
  std::uint64_t take = 0;
  os::WindowId window = os::kNoWindow;
};

// What the hub typed last (its tail), into which window, and when.
struct LastInsertion {
  std::string tail{};  // the last 48 characters
  Instant inserted_at{};
  os::WindowId window = os::kNoWindow;
  std::uint64_t user_input = 0;
};

struct InsertionContext {
  std::optional<std::string> preceding{};  // none: unreadable
  std::uint64_t take = 0;
  os::WindowId window = os::kNoWindow;
  std::uint64_t pointer_count = 0;
  bool password = false;
};

struct FieldSnapshot {
  std::uint64_t take = 0;
  os::WindowId window = os::kNoWindow;
  std::optional<FieldWatcher> watcher{};
};

inline constexpr std::uint8_t kContextKnown = 0;
inline constexpr std::uint8_t kContextUnknown = 1;
inline constexpr std::uint8_t kContextPassword = 2;

struct SpacingResult {
  std::string text{};
  std::uint8_t state = kContextUnknown;

  friend bool operator==(const SpacingResult&, const SpacingResult&) = default;
};

inline constexpr std::size_t kLastInsertionTail = 48;
inline constexpr std::chrono::seconds kLastInsertionFresh{120};

// The last `count` characters (scalar values) of a UTF-8 text.
std::string tail_characters(std::string_view utf8, std::size_t count);

// At take start: starts a field watcher for the window in front and, unless
// one runs already, the context thread "zuvo-dictation-context".
void start_context_capture(InsertionServices& services, std::uint64_t take);
// Waits at most 1 s for take's capture; true when it found a password field.
bool wait_password_verdict(InsertionServices& services, std::uint64_t take);
// Decides the leading space and capitalisation; records the pending insertion
// unless `skip` (terminals).
SpacingResult apply_insertion_spacing(InsertionServices& services, std::uint64_t take, std::string_view text,
                                      os::WindowId window, bool skip, bool no_capitalisation);

}  // namespace zuvo::hub::dictation::insertion
