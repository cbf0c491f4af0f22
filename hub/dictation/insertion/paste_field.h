#pragma once
// Field watching: the focused field captured before a paste and read again
// after it, to tell whether the text landed. A field watcher is a thread
// "zuvo-paste-field" for one window with a request and a result channel;
// every read first proves the field is still the same one, and password
// fields are never read. Lengths and positions are in UTF-16 units.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/dictation/insertion/landing_watch.h"
#include "hub/dictation/insertion/render_cell.h"
#include "os/desktop/ui_automation.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

inline constexpr std::uint64_t kUnreadableLength = 32768;

struct FieldState {
  bool readable = false;
  bool caret_known = false;
  std::uint64_t caret = 0;      // units before the selection's start
  std::uint64_t selection = 0;  // units selected
  bool length_known = false;
  std::uint64_t length = 0;

  friend bool operator==(const FieldState&, const FieldState&) = default;
};

struct FieldCapture {
  FieldState state{};
  os::ElementId element = 0;
  os::WindowId window = os::kNoWindow;
  std::uint64_t user_input = 0;
  std::uint64_t synthetic_input = 0;
  std::u16string element_name{};
  Instant captured_at{};
};

// An element sorted by control type and patterns.
struct ElementKind {
  bool document = false;
  bool edit = false;
  bool text_pattern = false;
  std::uint8_t value_writable = 2;  // 0 writable, 1 read-only, 2 no Value pattern

  friend bool operator==(const ElementKind&, const ElementKind&) = default;
};

ElementKind classify_element(const os::ElementInfo& element);

// None when there is no focused element, the field cannot be read, or
// synthetic keys were sent while capturing.
std::optional<FieldCapture> capture_field(InsertionServices& services, os::WindowId window);
// Unreadable unless the capture is still current before and after the read.
FieldState read_field_state(InsertionServices& services, const FieldCapture& capture);
// Same user input, same window in front, same focused element, not a
// password field, and the element belongs to the window's process.
bool field_still_current(InsertionServices& services, const FieldCapture& capture);
// True only when it is positively seen that no text box has the focus.
bool focus_lacks_text_box(InsertionServices& services, os::WindowId expected_window);

// Whether the read after the keys shows the text landed: kInField, kMissed
// (nothing changed) or kUndecided (changed otherwise, or not yet).
std::uint8_t compare_landing(const FieldState& before, const FieldState& after, std::uint64_t inserted_units,
                             bool last_read);

// What the insertion routine sends a watcher after the chord.
struct FieldCheckRequest {
  Instant watch_created{};
  Instant keys_done{};
  std::uint64_t text_units = 0;
  bool space_split = false;
  std::uint64_t synthetic_input = 0;  // the counter after the Return watch was armed
  bool not_terminal = true;
};

// What the watcher sends back once.
struct FieldWatchResult {
  std::uint8_t fallback = kInField;  // the verdict to use when the app read the clipboard
  std::uint8_t verdict = kUndecided;
  Instant at{};
};

struct FieldWatchChannels;

// The insertion routine's handle of one watcher thread. Dropping it ends the
// thread's wait for a request. Thread-safe.
class FieldWatcher {
 public:
  explicit FieldWatcher(std::shared_ptr<FieldWatchChannels> channels);
  FieldWatcher(FieldWatcher&&) noexcept = default;
  FieldWatcher& operator=(FieldWatcher&&) noexcept;
  ~FieldWatcher();

  os::WindowId window() const;
  void send_check(const FieldCheckRequest& request);
  // Every result sent so far, taken out.
  std::vector<FieldWatchResult> drain_results();
  // Waits until the watcher has made its first capture (or ended); false at
  // the time-out. The routine never waits for it; diagnostics and tests do.
  bool wait_captured(std::chrono::milliseconds timeout) const;
  // The watcher thread has ended (no more results will come).
  bool results_closed() const;

 private:
  void drop();
  std::shared_ptr<FieldWatchChannels> channels_{};
};

// Starts the watcher thread for a window; none when it cannot start.
std::optional<FieldWatcher> start_field_watcher(InsertionServices& services, os::WindowId window);

}  // namespace zuvo::hub::dictation::insertion
