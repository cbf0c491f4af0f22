#include "hub/dictation/take/runtime/dictation_startup.h"

#include <utility>

#include "base/named_thread.h"

namespace zuvo::hub::dictation::take {
namespace {

std::mutex g_clear_mu;
std::shared_ptr<ClearPresses> g_clear_presses;  // once set, kept for the process
base::NamedThread* g_clear_thread = nullptr;    // never joined

void run(const std::function<void()>& step) {
  if (step) step();
}

void start_clear_dictation(const DictationStartSteps& steps) {
  auto presses = std::make_shared<ClearPresses>();
  bool first = false;
  {
    std::lock_guard lock(g_clear_mu);
    first = !g_clear_presses;
    if (first) g_clear_presses = presses;
  }
  // A later channel would have no sender, so its thread would end at once: none is started.
  if (first && steps.clear_dictation_loop) {
    auto thread = base::NamedThread::spawn("zuvo-dictation-clear",
                                           [body = steps.clear_dictation_loop, presses] { body(presses); });
    if (thread) {
      std::lock_guard lock(g_clear_mu);
      g_clear_thread = new base::NamedThread(std::move(*thread));
    }
  }
  if (!steps.keys_thread_running || !steps.keys_thread_running()) return;
  if (!steps.set_shortcut_bindings) return;
  auto bindings = steps.clear_shortcut_bindings ? steps.clear_shortcut_bindings() : std::vector<std::string>{};
  if (bindings.size() > 5) bindings.resize(5);
  steps.set_shortcut_bindings(kClearDictationShortcutId, std::move(bindings));
}

}  // namespace

void ClearPresses::post() {
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    ++pending_;
  }
  cv_.notify_one();
}

bool ClearPresses::wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return pending_ > 0 || closed_; });
  if (pending_ == 0) return false;
  --pending_;
  return true;
}

void ClearPresses::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
}

void post_clear_dictation() {
  std::lock_guard lock(g_clear_mu);
  if (g_clear_presses) g_clear_presses->post();
}

void start_dictation(const DictationStartSteps& steps) {
  run(steps.load_run_dictation_on);
  run(steps.clear_settings_cache);
  if (steps.listen) {
    steps.listen("platform://settings", [clear = steps.clear_settings_cache] { run(clear); });
  }
  run(steps.start_dictation_history);
  run(steps.hook_history_recordings);
  run(steps.create_take_runtime);
  run(steps.start_pill_threads);
  run(steps.start_pet);
  run(steps.start_learn_cards);
  run(steps.start_settings_section);
  run(steps.apply_altgr_default);
  run(steps.start_shortcut_keys_thread);
  run(steps.start_escape_thread);
  run(steps.start_local_speech);
  run(steps.start_local_cleanup_engine);
  run(steps.start_shortcut_editor);
  run(steps.start_my_words);
  run(steps.start_app_rules);
  run(steps.start_quick_insert);
  run(steps.start_dictation_tray);
  run(steps.load_powers);
  start_clear_dictation(steps);
}

}  // namespace zuvo::hub::dictation::take
