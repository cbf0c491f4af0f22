#include "hub/dictation/input_threads/key_hook_thread.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "hub/agent/thread_guard.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::input_threads {
namespace {

constexpr std::string_view kStartStage = "local-mic hotkey";
constexpr std::string_view kRecoveryStage = "hotkey recovery";
// Raw keys in a row that miss the hook before a reinstall is asked for.
constexpr int kBypassThreshold = 4;

void log_start(std::string_view detail) { platform::stage_log_write(kStartStage, detail); }
void log_recovery(std::string_view detail) { platform::stage_log_write(kRecoveryStage, detail); }

// A guarded region: raises the thread guard depth and lowers it (never below 0) on the way out.
class Guarded {
 public:
  Guarded() { ++agent::thread_guard_depth(); }
  ~Guarded() {
    auto& depth = agent::thread_guard_depth();
    if (depth > 0) --depth;
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
};

// This platform reports no Windows error code for a refused hook.
constexpr std::uint32_t kNoWindowsError = 0;

bool env_is_one(const EnvironmentReader& environment, const char* name) {
  if (!environment) return false;
  const auto value = environment(name);
  return value && *value == "1";
}

}  // namespace

std::optional<std::string> read_process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

os::KeyHook shortcut_key_hook(std::shared_ptr<KeyHookShared> shared, os::Clock& clock) {
  return [shared = std::move(shared), &clock](const os::KeyEdge& edge) -> bool {
    Guarded guarded;
    const auto started = std::chrono::steady_clock::now();
    bool swallow = false;
    try {
      const bool by_hub = edge.injected && edge.extra_info == shared->synthetic_input_marker;
      KeyDecision decision = shared->keys.decide(edge, by_hub);
      swallow = decision.swallow;
      if (!decision.edges.empty() && shared->sink) {
        shared->sink->key_edges(static_cast<double>(clock_ms(clock)), std::move(decision.edges));
      }
    } catch (...) {
      // A failing sink must not take the keyboard with it: the key passes.
    }
    const auto us = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    shared->hook_events.fetch_add(1, std::memory_order_relaxed);
    if (us > 1000) shared->hook_slow_events.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t longest = shared->hook_longest_us.load(std::memory_order_relaxed);
    while (us > longest && !shared->hook_longest_us.compare_exchange_weak(longest, us)) {
    }
    return swallow;
  };
}

std::function<void(os::SessionNotice)> shortcut_session_proc(std::shared_ptr<KeyHookShared> shared,
                                                             os::Clock& clock) {
  return [shared = std::move(shared), &clock](os::SessionNotice notice) {
    session_event(*shared, static_cast<std::uint8_t>(notice), clock);
  };
}

KeyHookThreads::KeyHookThreads(std::shared_ptr<KeyHookShared> shared, KeyHookPlatform platform,
                               KeyHookProcedures procedures)
    : shared_(std::move(shared)), platform_(std::move(platform)), procedures_(std::move(procedures)) {
  if (!procedures_.key_hook_proc) procedures_.key_hook_proc = [](const os::KeyEdge&) { return false; };
}

KeyHookThreads::~KeyHookThreads() { stop(); }

bool KeyHookThreads::start() {
  KeyHookShared& s = *shared_;
  if (hook_thread_) return true;
  if (env_is_one(platform_.environment, "ZUVO_DISABLE_KEY_HOOK")) {
    s.status.store(kHookDisabled);
    log_start("key hook disabled by ZUVO_DISABLE_KEY_HOOK — no shortcut will fire");
    return false;
  }
  const bool reclaim = !env_is_one(platform_.environment, "ZUVO_DISABLE_HOOK_RECLAIM");
  // Armed before the hook thread runs, so that its disarming after a failed
  // install cannot be overtaken by the arming.
  if (reclaim) s.reclaim.arm(clock_ms(platform_.clock));
  auto hook = base::NamedThread::spawn("zuvo-dictation-keyhook", [this] { key_hook_thread_main(); });
  if (!hook) {
    s.reclaim.disarm();
    s.status.store(kHookFailed);
    log_start("could not start the key hook thread — no shortcut will fire");
    return false;
  }
  hook_thread_.emplace(std::move(*hook));
  if (!reclaim) {
    log_recovery("hook reclaim disabled by ZUVO_DISABLE_HOOK_RECLAIM");
    return true;
  }
  auto reclaimer = base::NamedThread::spawn("zuvo-dictation-hook-reclaim",
                                            [this](std::stop_token stop) { hook_reclaim_thread_main(stop); });
  if (reclaimer) reclaim_thread_.emplace(std::move(*reclaimer));
  return true;
}

void KeyHookThreads::stop() {
  if (reclaim_thread_) {
    reclaim_thread_->request_stop();
    (void)reclaim_thread_->join();
    reclaim_thread_.reset();
  }
  if (hook_thread_) {
    shared_->hook_mailbox.close();  // the loop's WM_QUIT
    (void)hook_thread_->join();
    hook_thread_.reset();
  }
}

void KeyHookThreads::key_hook_thread_main() {
  KeyHookShared& s = *shared_;
  os::Keyboard& keyboard = platform_.keyboard;
  s.hook_thread_id.store(next_thread_id(), std::memory_order_release);
  // There is no thread priority to raise on this platform.

  auto installed = keyboard.install_key_hook(procedures_.key_hook_proc);
  if (!installed) {
    s.status.store(kHookFailed);
    s.reclaim.disarm();
    log_start(fmt::format("the key hook could not be installed ({}) — no shortcut will fire",
                          hresult_text(kNoWindowsError)));
    s.hook_mailbox.close();
    return;
  }
  os::Subscription key_hook = std::move(*installed);
  s.keys.resync_held_keys([&](std::uint16_t vk) { return keyboard.is_key_down(vk); });
  s.status.store(kHookInstalled);
  log_start("key hook installed");

  // Notices and callbacks reach this thread as dispatched messages, as a
  // window's messages and out-of-context WinEvents do.
  auto to_this_thread = [&s](std::function<void()> work) {
    (void)s.hook_mailbox.post({0, 0, 0, std::move(work)});
  };

  os::Subscription session_notices;
  if (platform_.session_notices == nullptr) {
    log_recovery(fmt::format("no session window ({}) — the reclaim schedule is the only cover",
                             hresult_text(kNoWindowsError)));
  } else {
    s.session_window.store(true, std::memory_order_release);
    // This platform has no raw input: a dropped hook is seen only by the schedule.
    log_recovery("no raw input — a dropped hook comes back on the reclaim schedule only");
    log_recovery("no mouse raw input — a click before the paste is not seen (spacing may be off)");
    session_notices = platform_.session_notices->subscribe([this, to_this_thread](os::SessionNotice notice) {
      to_this_thread([this, notice] {
        if (procedures_.session_window_proc) procedures_.session_window_proc(notice);
      });
    });
    log_recovery("listening for sleep, lock and display changes");
  }

  os::Subscription foreground_watch;
  if (platform_.foreground == nullptr) {
    log_recovery("no foreground watch — a take is not ended when an administrator window takes focus");
  } else {
    foreground_watch = platform_.foreground->on_foreground_change([this, to_this_thread](const os::WindowId& window) {
      to_this_thread([this, window] {
        if (procedures_.foreground_event_callback) procedures_.foreground_event_callback(window);
      });
    });
    log_recovery("watching for administrator windows taking focus");
  }

  os::Subscription mouse_hook;
  while (auto message = s.hook_mailbox.get()) {
    if (message->id == kMsgMouseWatch && !message->dispatch) {
      if (message->wparam == 1) {
        if (!mouse_hook.active() && procedures_.install_mouse_hook) {
          if (auto hook = procedures_.install_mouse_hook()) mouse_hook = std::move(*hook);
        }
      } else {
        mouse_hook.reset();
      }
    } else if (message->id == kMsgHookReinstall && !message->dispatch) {
      const std::uint64_t reason = message->wparam;
      const std::int64_t n = message->lparam;
      if (reason == kShortcutBypassed) {
        log_recovery(fmt::format(
            "a shortcut press reached the app without the keyboard hook (Windows dropped it, or another program's "
            "hook ahead of it does not pass keys on): started it from raw input, installing the hook again (#{} in "
            "a row)",
            n));
      } else if (reason == kKeysBypassed) {
        log_recovery(fmt::format(
            "{} keys in a row reached apps without the keyboard hook (Windows dropped it, or another program's hook "
            "ahead of it does not pass keys on): installing it again (#{} in a row{})",
            kBypassThreshold, n, n >= 2 ? ", backing off" : ""));
      }
      // The new hook goes in before the old one comes out, so one is always in place.
      auto fresh = keyboard.install_key_hook(procedures_.key_hook_proc);
      if (!fresh) {
        log_recovery(fmt::format("hook reinstall failed ({}) — keeping the current hook",
                                 hresult_text(kNoWindowsError)));
      } else {
        key_hook = std::move(*fresh);
        const std::uint64_t count = s.reinstall_count.fetch_add(1) + 1;
        log_recovery(fmt::format("re-headed the keyboard hook chain (#{})", count));
      }
      if (reason == kKeysBypassed || reason == kShortcutBypassed) {
        const std::uint32_t tick = tick_count(platform_.clock);
        s.last_reinstall_tick.store(tick == 0 ? 1 : tick, std::memory_order_release);
      }
    } else {
      Guarded guarded;
      try {
        dispatch_message(*message);
      } catch (...) {
        // A procedure's failure ends that message, not the loop.
      }
    }
  }
  foreground_watch.reset();
  session_notices.reset();
  key_hook.reset();
  mouse_hook.reset();
}

void KeyHookThreads::hook_reclaim_thread_main(std::stop_token stop) {
  KeyHookShared& s = *shared_;
  os::Clock& clock = platform_.clock;
  std::stop_callback wake(stop, [&s] { s.reclaim_wakeup.raise(); });
  while (!stop.stop_requested()) {
    const os::SteadyTime now = clock.monotonic_now();
    const std::optional<std::int64_t> wait = s.reclaim.wait(clock_ms(clock));
    // Unarmed: parked until woken (a far deadline stands in for "never").
    const os::SteadyTime deadline = wait ? now + std::chrono::milliseconds(*wait) : now + std::chrono::hours(24);
    clock.wait_until(deadline, s.reclaim_wakeup);
    if (stop.stop_requested()) break;
    bool due = false;
    {
      Guarded guarded;
      try {
        const bool idle = !s.keys.engaged() && !s.take_running.load();
        due = s.reclaim.tick(clock_ms(clock), idle);
      } catch (...) {
        log_recovery("a reclaim tick failed (internal error) — reclaim stopped");
        return;
      }
    }
    if (due) (void)post_to_hook_thread(s, kMsgHookReinstall, kReclaimTick, 0);
  }
}

}  // namespace zuvo::hub::dictation::input_threads
