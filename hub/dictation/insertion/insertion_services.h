#pragma once
// What the insertion road shares process-wide: the desktop, the input
// counters, the single-slot records, the Return watch and the landing signal,
// and the owner of its short-lived threads. Made once at the program's edge
// and passed down. Each slot's lock is held only to copy, take or store its
// record, never while the desktop is called, and never two at once.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/insertion/coding_apps.h"
#include "hub/dictation/insertion/context.h"
#include "hub/dictation/insertion/input_counters.h"
#include "hub/dictation/insertion/landing_watch.h"
#include "hub/dictation/insertion/return_watch.h"
#include "hub/dictation/insertion/thread_set.h"
#include "os/desktop/desktop.h"

namespace zuvo::hub::dictation::insertion {

template <class T>
struct Slot {
  std::mutex mutex;
  std::optional<T> value;
};

struct ContextRequest {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t wanted = 0;  // the take whose capture runs; 0 for none
  std::atomic<bool> running{false};
};

// The text rewrite core: a JSON request text in, the JSON answer text out;
// none when it fails.
using TextRewrite = std::function<std::optional<std::string>(std::string_view request)>;
// A boolean setting; none when missing or not a boolean.
using SettingBool = std::function<std::optional<bool>(std::string_view key)>;

struct InsertionServices {
  explicit InsertionServices(os::Desktop desktop_in) : desktop(desktop_in) {}
  ~InsertionServices() { threads.stop_all(); }
  InsertionServices(const InsertionServices&) = delete;
  InsertionServices& operator=(const InsertionServices&) = delete;

  os::Desktop desktop;
  InputCounters counters;
  LandingSignal landing_signal;
  ReturnWatch return_watch;
  Slot<PendingInsertion> pending;
  Slot<LastInsertion> last;
  Slot<InsertionContext> context;
  Slot<FieldSnapshot> field_snapshot;
  Slot<CodingAppProbe> coding_probe;
  ContextRequest context_request;
  // The dictation pill's window: never a target.
  std::atomic<os::WindowId> pill_window{os::kNoWindow};
  TextRewrite text_rewrite;
  SettingBool setting_bool;
  ThreadSet threads;
};

}  // namespace zuvo::hub::dictation::insertion
