#include "hub/dictation/app_rules/refresh_worker.h"

namespace zuvo::hub::dictation::app_rules {

base::Result<std::unique_ptr<RefreshWorker>> RefreshWorker::start(AppRules& rules, std::function<void()> on_change) {
  std::unique_ptr<RefreshWorker> worker(new RefreshWorker(rules, std::move(on_change)));
  auto thread = base::NamedThread::spawn("zuvo-dictation-app-rules",
                                         [w = worker.get()](std::stop_token stop) { w->run(stop); });
  if (!thread) return std::unexpected(std::move(thread.error()));
  worker->thread_.emplace(std::move(*thread));
  return worker;
}

RefreshWorker::~RefreshWorker() {
  if (thread_) {
    thread_->request_stop();
    (void)thread_->join();
  }
}

void RefreshWorker::wake() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  woken_.notify_one();
}

void RefreshWorker::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    auto changed = rules_.refresh();
    if (changed && *changed && on_change_) on_change_();
    std::unique_lock lock(mutex_);
    woken_.wait_for(lock, stop, changed ? kRefreshEvery : kRetryAfterFailure, [&] { return pending_; });
    pending_ = false;
  }
}

}  // namespace zuvo::hub::dictation::app_rules
