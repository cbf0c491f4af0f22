#pragma once
// Dictation start-up: brings up every dictation piece in one fixed order during the hub's set-up
// step. No piece's failure stops it: each piece logs its own failure and the rest go on. The
// pieces come in as hooks; a missing hook is a piece not built into this hub.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::hub::dictation::take {

// Presses of the clear-dictation shortcut, as the clear thread receives them. Thread-safe.
class ClearPresses {
 public:
  void post();
  // Blocks for the next press; false once closed and drained.
  bool wait();
  void close();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t pending_ = 0;
  bool closed_ = false;
};

// Posts one press; does nothing before start-up made the channel.
void post_clear_dictation();

struct DictationStartSteps {
  std::function<void()> load_run_dictation_on;
  std::function<void()> clear_settings_cache;
  std::function<void(std::string event, std::function<void()> handler)> listen;
  std::function<void()> start_dictation_history;
  std::function<void()> hook_history_recordings;
  std::function<void()> create_take_runtime;
  std::function<void()> start_pill_threads;
  std::function<void()> start_pet;
  std::function<void()> start_learn_cards;
  std::function<void()> start_settings_section;
  std::function<void()> apply_altgr_default;
  std::function<void()> start_shortcut_keys_thread;
  std::function<void()> start_escape_thread;
  std::function<void()> start_local_speech;
  std::function<void()> start_local_cleanup_engine;
  std::function<void()> start_shortcut_editor;
  std::function<void()> start_my_words;
  std::function<void()> start_app_rules;
  std::function<void()> start_quick_insert;
  std::function<void()> start_dictation_tray;
  std::function<void()> load_powers;
  // Clear dictation: the body of "zuvo-dictation-clear", the saved bindings (at most 5), whether
  // the keys thread runs, and the registration under a shortcut id.
  std::function<void(std::shared_ptr<ClearPresses>)> clear_dictation_loop;
  std::function<std::vector<std::string>()> clear_shortcut_bindings;
  std::function<bool()> keys_thread_running;
  std::function<void(std::uint32_t shortcut_id, std::vector<std::string> bindings)> set_shortcut_bindings;
};

inline constexpr std::uint32_t kClearDictationShortcutId = 32;

// Runs the steps in order. Called once per process from the set-up thread; never fails.
void start_dictation(const DictationStartSteps& steps);

}  // namespace zuvo::hub::dictation::take
