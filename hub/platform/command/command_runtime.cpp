#include "hub/platform/command/command_runtime.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "base/named_thread.h"

namespace zuvo::hub::platform {
namespace {

namespace asio = boost::asio;

// One io_context served by a fixed set of named threads.
class Pool {
 public:
  Pool(const std::string& name, unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
      auto t = base::NamedThread::spawn(name + "-" + std::to_string(i), [this] { io_.run(); });
      if (t) threads_.push_back(std::move(*t));
    }
  }
  void post(CommandJob job) {
    asio::post(io_, [job = std::move(job)]() mutable { job(); });
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::vector<base::NamedThread> threads_;
};

// Both pools live until the process ends; they are never torn down, so a
// detached task never outlives its runtime.
Pool& task_pool() {
  static auto* pool = new Pool("zuvo-command", std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  return *pool;
}

Pool& blocking_pool() {
  static auto* pool = new Pool("zuvo-blocking", 32);
  return *pool;
}

}  // namespace

void spawn_command_task(CommandJob task) { task_pool().post(std::move(task)); }

void post_blocking_job(CommandJob job) { blocking_pool().post(std::move(job)); }

}  // namespace zuvo::hub::platform
