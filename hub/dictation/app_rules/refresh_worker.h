#pragma once
// The thread "zuvo-dictation-app-rules": reads "rules" and "styles" into the rule cache right away,
// then after every wake, or 300 seconds after its last read (10 seconds after a failed one), and
// calls `on_change` (the "dictation://app-rules" event) when the collections changed. wake() is
// thread-safe; the destructor stops and joins the thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/app_rules/app_rules.h"

namespace zuvo::hub::dictation::app_rules {

inline constexpr std::chrono::seconds kRefreshEvery{300};
inline constexpr std::chrono::seconds kRetryAfterFailure{10};

class RefreshWorker {
 public:
  // `rules` must outlive the worker. Fails with "thread_start_failed".
  static base::Result<std::unique_ptr<RefreshWorker>> start(AppRules& rules, std::function<void()> on_change);
  ~RefreshWorker();

  // A rule or style changed, sync changed "rules" or "styles", or the sign-in changed.
  void wake();

 private:
  RefreshWorker(AppRules& rules, std::function<void()> on_change) : rules_(rules), on_change_(std::move(on_change)) {}
  void run(std::stop_token stop);

  AppRules& rules_;
  std::function<void()> on_change_;
  std::mutex mutex_;
  std::condition_variable_any woken_;
  bool pending_ = false;
  std::optional<base::NamedThread> thread_;
};

}  // namespace zuvo::hub::dictation::app_rules
