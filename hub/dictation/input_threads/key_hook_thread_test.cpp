#include "hub/dictation/input_threads/key_hook_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "base/named_thread.h"
#include "hub/dictation/input_threads/test_support.h"
#include "os/clock/manual_clock.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::input_threads {
namespace {

using std::chrono::milliseconds;
using test::eventually;

constexpr std::uintptr_t kMarker = 0x1235;
constexpr std::uint16_t kD = 0x44;

class RecordingSink final : public ShortcutSink {
 public:
  void key_edges(double, std::vector<ShortcutEdge> edges) override {
    std::lock_guard lock(mu);
    for (auto e : edges) this->edges.push_back(e);
  }
  void session_event(std::uint8_t code, bool reclaim, double, std::vector<std::uint32_t> released) override {
    std::lock_guard lock(mu);
    sessions.push_back({code, reclaim, std::move(released)});
  }
  std::vector<ShortcutEdge> take_edges() {
    std::lock_guard lock(mu);
    return std::exchange(edges, {});
  }
  struct Session {
    std::uint8_t code;
    bool reclaim;
    std::vector<std::uint32_t> released;
  };
  std::mutex mu;
  std::vector<ShortcutEdge> edges;
  std::vector<Session> sessions;
};

class KeyHookThreadTest : public ::testing::Test {
 protected:
  KeyHookThreadTest() {
    shared = std::make_shared<KeyHookShared>(sink, kMarker);
    // Ctrl (either side) + D.
    shared->keys.set_bindings({{kD, 1}});
  }

  KeyHookPlatform platform() {
    return KeyHookPlatform{desktop.scripted_keyboard(), clock, &session_notices, &desktop.scripted_windows(),
                           [this](const char* name) -> std::optional<std::string> {
                             auto it = environment.find(name);
                             if (it == environment.end()) return std::nullopt;
                             return it->second;
                           }};
  }

  KeyHookProcedures procedures() {
    KeyHookProcedures p;
    p.key_hook_proc = shortcut_key_hook(shared, clock);
    p.session_window_proc = [this](os::SessionNotice notice) {
      session_thread = base::current_thread_name();
      shortcut_session_proc(shared, clock)(notice);
    };
    p.install_mouse_hook = [this]() -> base::Result<os::Subscription> {
      ++mouse_installs;
      return os::Subscription([this] { ++mouse_removals; });
    };
    return p;
  }

  void start_threads() {
    threads = std::make_unique<KeyHookThreads>(shared, platform(), procedures());
    ASSERT_TRUE(threads->start());
    ASSERT_TRUE(log.await("local-mic hotkey: key hook installed"));
    // The last step before the message loop.
    ASSERT_TRUE(log.await("hotkey recovery: watching for administrator windows taking focus"));
  }

  // Everything posted to the hook thread before this has been handled.
  void flush_hook_thread() {
    std::promise<void> done;
    ASSERT_TRUE(shared->hook_mailbox.post({0, 0, 0, [&] { done.set_value(); }}));
    done.get_future().wait();
  }

  // Presses and releases Ctrl+D; answers whether the D press was swallowed.
  bool tap_shortcut() {
    auto& keyboard = desktop.scripted_keyboard();
    const std::size_t before = keyboard.delivered().size();
    keyboard.press(os::vk::kLControl);
    keyboard.press(kD);
    keyboard.release(kD);
    keyboard.release(os::vk::kLControl);
    return keyboard.delivered().at(before + 1).swallowed;
  }

  test::LogCapture log;
  os::ScriptedDesktop desktop;
  os::ScriptedSessionNotices session_notices;
  os::ManualClock clock;
  std::map<std::string, std::string> environment;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<KeyHookShared> shared;
  std::atomic<int> mouse_installs{0};
  std::atomic<int> mouse_removals{0};
  std::string session_thread;
  std::unique_ptr<KeyHookThreads> threads;
};

TEST_F(KeyHookThreadTest, ShortcutEdgesReachTheSinkAndItsKeysAreSwallowed) {
  start_threads();
  EXPECT_EQ(shared->status.load(), kHookInstalled);
  auto& keyboard = desktop.scripted_keyboard();
  keyboard.tap('A');
  keyboard.press(os::vk::kRControl);
  keyboard.press(kD);
  keyboard.press(kD);  // auto-repeat
  keyboard.release(kD);
  keyboard.release(os::vk::kRControl);
  // Keys the hub sends itself are not the user's shortcut.
  keyboard.press(os::vk::kLControl);
  const os::KeyInput own[] = {os::KeyInput::down(kD), os::KeyInput::release(kD)};
  keyboard.send_inputs(own, kMarker);
  keyboard.release(os::vk::kLControl);

  std::vector<std::pair<std::uint16_t, bool>> swallowed;
  for (const auto& key : keyboard.delivered()) swallowed.emplace_back(key.edge.vk, key.swallowed);
  EXPECT_EQ(swallowed, (std::vector<std::pair<std::uint16_t, bool>>{{'A', false},
                                                                    {'A', false},
                                                                    {os::vk::kRControl, false},
                                                                    {kD, true},
                                                                    {kD, true},
                                                                    {kD, true},
                                                                    {os::vk::kRControl, false},
                                                                    {os::vk::kLControl, false},
                                                                    {kD, false},
                                                                    {kD, false},
                                                                    {os::vk::kLControl, false}}));
  EXPECT_EQ(sink->take_edges(), (std::vector<ShortcutEdge>{{0, true}, {0, false}}));
  EXPECT_EQ(shared->hook_events.load(), 11u);
}

TEST_F(KeyHookThreadTest, BothThreadsRunUnderTheirNames) {
  start_threads();
  auto running = [](const char* name) {
    for (const auto& t : base::named_threads()) {
      if (t.name == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually([&] { return running("zuvo-dictation-keyhook"); }));
  EXPECT_TRUE(eventually([&] { return running("zuvo-dictation-hook-reclaim"); }));
  EXPECT_EQ(log.count("hotkey recovery: listening for sleep, lock and display changes"), 1);
}

TEST_F(KeyHookThreadTest, BypassReinstallPutsTheHookAheadOfAnotherProgramsHook) {
  start_threads();
  // Another program's hook, installed later, holds every key back.
  auto greedy = desktop.scripted_keyboard().install_key_hook([](const os::KeyEdge&) { return true; });
  ASSERT_TRUE(greedy);
  tap_shortcut();
  EXPECT_TRUE(sink->take_edges().empty());

  ASSERT_TRUE(post_to_hook_thread(*shared, kMsgHookReinstall, kKeysBypassed, 2));
  ASSERT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#1)"));
  EXPECT_EQ(log.count("hotkey recovery: 4 keys in a row reached apps without the keyboard hook (Windows dropped it, "
                      "or another program's hook ahead of it does not pass keys on): installing it again (#2 in a "
                      "row, backing off)"),
            1);
  EXPECT_EQ(shared->reinstall_count.load(), 1u);
  ASSERT_TRUE(eventually([&] { return shared->last_reinstall_tick.load() != 0; }));
  EXPECT_EQ(shared->last_reinstall_tick.load(), tick_count(clock));

  const std::uint64_t events = shared->hook_events.load();
  EXPECT_TRUE(tap_shortcut());
  EXPECT_EQ(sink->take_edges(), (std::vector<ShortcutEdge>{{0, true}, {0, false}}));
  EXPECT_EQ(shared->hook_events.load(), events + 4);  // exactly one hook of ours

  ASSERT_TRUE(post_to_hook_thread(*shared, kMsgHookReinstall, kShortcutBypassed, 1));
  EXPECT_TRUE(log.await("hotkey recovery: a shortcut press reached the app without the keyboard hook (Windows "
                        "dropped it, or another program's hook ahead of it does not pass keys on): started it from "
                        "raw input, installing the hook again (#1 in a row)"));
  EXPECT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#2)"));
}

TEST_F(KeyHookThreadTest, FailedReinstallKeepsTheCurrentHook) {
  start_threads();
  desktop.scripted_keyboard().refuse_hooks(true);
  ASSERT_TRUE(post_to_hook_thread(*shared, kMsgHookReinstall, kReclaimTick, 0));
  ASSERT_TRUE(log.await("hotkey recovery: hook reinstall failed (0x00000000) — keeping the current hook"));
  flush_hook_thread();
  EXPECT_EQ(shared->reinstall_count.load(), 0u);
  EXPECT_EQ(shared->last_reinstall_tick.load(), 0u);  // a reclaim tick is not a bypass
  const std::uint64_t events = shared->hook_events.load();
  EXPECT_TRUE(tap_shortcut());
  EXPECT_EQ(shared->hook_events.load(), events + 4);
}

TEST_F(KeyHookThreadTest, ReclaimFollowsTheScheduleAndWaitsForAnIdleShortcut) {
  start_threads();
  clock.await_waiters(1);  // the reclaim thread parked until the first due time
  clock.advance(milliseconds(60'000));
  ASSERT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#1)"));
  const std::int64_t base = shared->reclaim.state().base_ms;
  ASSERT_TRUE(eventually([&] { return shared->reclaim.state().due_ms == base + 300'000; }));

  shared->take_running = true;
  clock.await_waiters(1);
  clock.advance(milliseconds(240'000));
  ASSERT_TRUE(eventually([&] { return shared->reclaim.state().due_ms == clock_ms(clock) + 5'000; }));
  EXPECT_EQ(shared->reinstall_count.load(), 1u);

  shared->take_running = false;
  clock.await_waiters(1);
  clock.advance(milliseconds(5'000));
  EXPECT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#2)"));
}

TEST_F(KeyHookThreadTest, SessionEventAsksForAQuickReclaimOnTheHookThread) {
  start_threads();
  clock.await_waiters(1);
  session_notices.raise(os::SessionNotice::session_unlock);
  ASSERT_TRUE(eventually([&] { return shared->reclaim.state().soon; }));
  flush_hook_thread();
  EXPECT_EQ(session_thread, "zuvo-dictation-keyhook");
  {
    std::lock_guard lock(sink->mu);
    ASSERT_EQ(sink->sessions.size(), 1u);
    EXPECT_EQ(sink->sessions[0].code, 2);
    EXPECT_TRUE(sink->sessions[0].reclaim);
  }
  clock.await_waiters(1);
  clock.advance(milliseconds(750));
  EXPECT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#1)"));
}

TEST_F(KeyHookThreadTest, MouseWatchInstallsOneMouseHook) {
  start_threads();
  EXPECT_TRUE(set_mouse_watch(*shared, false));  // nothing installed: nothing happens
  EXPECT_TRUE(set_mouse_watch(*shared, true));
  EXPECT_TRUE(set_mouse_watch(*shared, true));
  flush_hook_thread();
  EXPECT_EQ(mouse_installs.load(), 1);
  EXPECT_EQ(mouse_removals.load(), 0);
  EXPECT_TRUE(set_mouse_watch(*shared, false));
  flush_hook_thread();
  EXPECT_EQ(mouse_removals.load(), 1);
}

TEST_F(KeyHookThreadTest, FailedFirstInstallEndsTheThreadAndDisarms) {
  EXPECT_FALSE(set_mouse_watch(*shared, true));  // no hook thread yet
  desktop.scripted_keyboard().refuse_hooks(true);
  threads = std::make_unique<KeyHookThreads>(shared, platform(), procedures());
  ASSERT_TRUE(threads->start());
  ASSERT_TRUE(log.await("local-mic hotkey: the key hook could not be installed (0x00000000) — no shortcut will fire"));
  ASSERT_TRUE(eventually([&] { return shared->hook_mailbox.closed(); }));
  EXPECT_EQ(shared->status.load(), kHookFailed);
  EXPECT_FALSE(shared->reclaim.state().armed);
  EXPECT_FALSE(set_mouse_watch(*shared, true));
  EXPECT_NE(shared->hook_thread_id.load(), 0u);
}

TEST_F(KeyHookThreadTest, EnvironmentSwitches) {
  struct Case {
    std::map<std::string, std::string> env;
    bool started;
    std::uint8_t status;
    bool armed;
  };
  const Case cases[] = {
      {{{"ZUVO_DISABLE_KEY_HOOK", "1"}}, false, kHookDisabled, false},
      {{{"ZUVO_DISABLE_KEY_HOOK", "true"}}, true, kHookInstalled, true},
      {{{"ZUVO_DISABLE_KEY_HOOK", "0"}}, true, kHookInstalled, true},
      {{{"ZUVO_DISABLE_HOOK_RECLAIM", "1"}}, true, kHookInstalled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.begin()->first + "=" + c.env.begin()->second);
    test::LogCapture lines;
    auto state = std::make_shared<KeyHookShared>(sink, kMarker);
    environment = c.env;
    KeyHookThreads hook(state, platform(), procedures());
    EXPECT_EQ(hook.start(), c.started);
    if (c.started) {
      ASSERT_TRUE(lines.await("local-mic hotkey: key hook installed"));
    }
    EXPECT_EQ(state->status.load(), c.status);
    EXPECT_EQ(state->reclaim.state().armed, c.armed);
    EXPECT_EQ(lines.count("local-mic hotkey: key hook disabled by ZUVO_DISABLE_KEY_HOOK — no shortcut will fire"),
              c.started ? 0 : 1);
    EXPECT_EQ(lines.count("hotkey recovery: hook reclaim disabled by ZUVO_DISABLE_HOOK_RECLAIM"),
              c.started && !c.armed ? 1 : 0);
  }
}

TEST_F(KeyHookThreadTest, BypassReinstallWorksWithReclaimDisabled) {
  environment["ZUVO_DISABLE_HOOK_RECLAIM"] = "1";
  start_threads();
  ASSERT_TRUE(post_to_hook_thread(*shared, kMsgHookReinstall, kKeysBypassed, 1));
  EXPECT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#1)"));
}

TEST_F(KeyHookThreadTest, StopRemovesTheHooks) {
  start_threads();
  ASSERT_TRUE(set_mouse_watch(*shared, true));
  flush_hook_thread();
  threads->stop();
  EXPECT_EQ(mouse_removals.load(), 1);
  EXPECT_FALSE(tap_shortcut());
  EXPECT_TRUE(sink->take_edges().empty());
  EXPECT_FALSE(set_mouse_watch(*shared, false));
}

TEST_F(KeyHookThreadTest, WithoutSessionNoticesTheScheduleIsTheOnlyCover) {
  threads = std::make_unique<KeyHookThreads>(
      shared, KeyHookPlatform{desktop.scripted_keyboard(), clock, nullptr, nullptr, {}}, procedures());
  ASSERT_TRUE(threads->start());
  EXPECT_TRUE(log.await("hotkey recovery: no session window (0x00000000) — the reclaim schedule is the only cover"));
  EXPECT_TRUE(log.await(
      "hotkey recovery: no foreground watch — a take is not ended when an administrator window takes focus"));
  EXPECT_FALSE(shared->session_window.load());
  clock.await_waiters(1);
  clock.advance(milliseconds(60'000));
  EXPECT_TRUE(log.await("hotkey recovery: re-headed the keyboard hook chain (#1)"));
}

TEST(HresultTextTest, Forms) {
  EXPECT_EQ(hresult_text(0), "0x00000000");
  EXPECT_EQ(hresult_text(1428), "0x80070594");
}

}  // namespace
}  // namespace zuvo::hub::dictation::input_threads
