#pragma once
// The thread "zuvo-dictation-keyhook" that owns the low-level keyboard hook
// and runs the message loop the hook procedures, session notices and
// foreground changes are delivered through; it installs the hook again on
// request (putting it at the head of the hook chain), and installs the mouse
// hook on request. Beside it "zuvo-dictation-hook-reclaim" asks for such a
// reinstall on the reclaim schedule. ZUVO_DISABLE_KEY_HOOK=1 keeps the hook
// off; ZUVO_DISABLE_HOOK_RECLAIM=1 keeps the schedule unarmed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/input_threads/key_hook_shared.h"
#include "os/clock/clock.h"
#include "os/desktop/foreground.h"
#include "os/desktop/keyboard.h"
#include "os/desktop/session_notices.h"

namespace zuvo::hub::dictation::input_threads {

// An environment variable's value; none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> read_process_environment(const char* name);

// What the hook thread works with. The references outlive the threads.
struct KeyHookPlatform {
  os::Keyboard& keyboard;
  os::Clock& clock;
  // The session window's notices; none: no session window.
  os::SessionNotices* session_notices = nullptr;
  // The foreground watch; none: no watch.
  os::Foreground* foreground = nullptr;
  EnvironmentReader environment = read_process_environment;
};

// The procedures run for the hook thread. An empty one is left out.
struct KeyHookProcedures {
  // The keyboard hook procedure; true swallows the key.
  os::KeyHook key_hook_proc{};
  // Installs the low-level mouse hook with its procedure.
  std::function<base::Result<os::Subscription>()> install_mouse_hook{};
  // The session window procedure's part for session notices (on the hook thread).
  std::function<void(os::SessionNotice)> session_window_proc{};
  // The foreground WinEvent callback (on the hook thread).
  std::function<void(os::WindowId)> foreground_event_callback{};
};

// The keyboard hook procedure that feeds the shortcut key state: swallows the
// shortcut's keys as the key state decides, sends its edges to the sink and
// keeps the hook timing counters. Runs on the thread that delivers the key.
os::KeyHook shortcut_key_hook(std::shared_ptr<KeyHookShared> shared, os::Clock& clock);

// session_event with the code of a notice.
std::function<void(os::SessionNotice)> shortcut_session_proc(std::shared_ptr<KeyHookShared> shared,
                                                             os::Clock& clock);

// The owner of the two threads. The hub never asks them to end; stop() (and
// the destructor) quits the hook thread's loop, which removes its hooks, and
// ends the reclaim thread.
class KeyHookThreads {
 public:
  KeyHookThreads(std::shared_ptr<KeyHookShared> shared, KeyHookPlatform platform, KeyHookProcedures procedures);
  ~KeyHookThreads();
  KeyHookThreads(const KeyHookThreads&) = delete;
  KeyHookThreads& operator=(const KeyHookThreads&) = delete;

  // start_key_hook_thread: true when the hook thread was started. Once.
  bool start();
  void stop();

 private:
  void key_hook_thread_main();
  void hook_reclaim_thread_main(std::stop_token stop);

  std::shared_ptr<KeyHookShared> shared_;
  KeyHookPlatform platform_;
  KeyHookProcedures procedures_;
  std::optional<base::NamedThread> hook_thread_;
  std::optional<base::NamedThread> reclaim_thread_;
};

}  // namespace zuvo::hub::dictation::input_threads
