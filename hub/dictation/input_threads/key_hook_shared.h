#pragma once
// The state the keyboard hook thread shares with the hook procedures, the
// reclaim thread, the session events and the dictation controller, and the
// small interface through which shortcut edges reach the controller. Every
// member is thread-safe on its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hub/dictation/input_threads/reclaim_schedule.h"
#include "hub/dictation/input_threads/shortcut_keys.h"
#include "hub/dictation/input_threads/thread_mailbox.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::input_threads {

// Thread messages of the hook thread.
inline constexpr std::uint32_t kMsgHookReinstall = 0x817C;
inline constexpr std::uint32_t kMsgMouseWatch = 0x817D;

// Reasons of a reinstall (the message's wparam).
inline constexpr std::uint64_t kReclaimTick = 0;
inline constexpr std::uint64_t kKeysBypassed = 1;
inline constexpr std::uint64_t kShortcutBypassed = 2;

// Hook status.
inline constexpr std::uint8_t kHookNotStarted = 0;
inline constexpr std::uint8_t kHookInstalled = 1;
inline constexpr std::uint8_t kHookDisabled = 2;
inline constexpr std::uint8_t kHookFailed = 3;

// Where shortcut edges and session events go: the dictation controller. Called
// on the thread that saw the key or event, with no lock held; must not block.
class ShortcutSink {
 public:
  virtual ~ShortcutSink() = default;
  // One key event's edges, with the time in ms of the hub's monotonic clock.
  virtual void key_edges(double time_ms, std::vector<ShortcutEdge> edges) = 0;
  // A session event (0 lock … 7 display change), whether a quick reclaim was
  // asked for, and the bindings it released.
  virtual void session_event(std::uint8_t code, bool reclaim, double time_ms, std::vector<std::uint32_t> released) {
    (void)code, (void)reclaim, (void)time_ms, (void)released;
  }
};

struct KeyHookShared {
  KeyHookShared(std::shared_ptr<ShortcutSink> sink_in, std::uintptr_t synthetic_input_marker_in)
      : sink(std::move(sink_in)), synthetic_input_marker(synthetic_input_marker_in) {}

  const std::shared_ptr<ShortcutSink> sink;  // may be null: edges are dropped
  const std::uintptr_t synthetic_input_marker;

  std::atomic<std::uint8_t> status{kHookNotStarted};
  ShortcutKeys keys;
  ReclaimSchedule reclaim;
  std::atomic<std::uint64_t> reinstall_count{0};
  // Written by the dictation controller; a reclaim waits while a take runs.
  std::atomic<bool> take_running{false};
  // Hook timing: events, events over 1,000 µs, the longest in µs.
  std::atomic<std::uint64_t> hook_events{0};
  std::atomic<std::uint64_t> hook_slow_events{0};
  std::atomic<std::uint64_t> hook_longest_us{0};

  // Published by the hook thread: its id (0 before it starts; never cleared),
  // whether the session window exists, and the tick of the last bypass
  // reinstall (0 never).
  std::atomic<std::uint32_t> hook_thread_id{0};
  std::atomic<bool> session_window{false};
  std::atomic<std::uint32_t> last_reinstall_tick{0};
  ThreadMailbox hook_mailbox;
  // Wakes the reclaim thread (a session event asking for a quick reclaim).
  os::Wakeup reclaim_wakeup;
};

// Milliseconds of the clock's monotonic time, the hub's clock for keys and schedules.
std::int64_t clock_ms(const os::Clock& clock);
// GetTickCount's view of it: the low 32 bits.
std::uint32_t tick_count(const os::Clock& clock);

// Posts to the hook thread; false when no hook thread id is published or the post failed.
bool post_to_hook_thread(KeyHookShared& shared, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
// set_mouse_watch: asks the hook thread to install (on) or remove the mouse hook.
bool set_mouse_watch(KeyHookShared& shared, bool on);

// session_event: codes 2 to 6 release every held key; codes 2 to 7 ask for a
// quick reclaim when the schedule is armed (waking the reclaim thread); the
// event then goes to the sink. Answers whether a quick reclaim is pending.
bool session_event(KeyHookShared& shared, std::uint8_t code, const os::Clock& clock);

// "0x" and eight upper-case hex digits of the HRESULT form (0x8007xxxx) of a
// Windows error code; 0x00000000 for no error.
std::string hresult_text(std::uint32_t windows_error);

}  // namespace zuvo::hub::dictation::input_threads
