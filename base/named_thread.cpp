#include "base/named_thread.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

namespace zuvo::base {
namespace {

constexpr std::size_t kKernelNameBytes = 15;

class Registry {
 public:
  void set(std::int64_t tid, std::string name) {
    std::lock_guard lock(mutex_);
    names_[tid] = std::move(name);
  }
  void erase(std::int64_t tid) {
    std::lock_guard lock(mutex_);
    names_.erase(tid);
  }
  std::vector<ThreadInfo> list() {
    std::vector<ThreadInfo> out;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [tid, name] : names_) out.push_back({name, tid});
    }
    std::sort(out.begin(), out.end(), [](const ThreadInfo& a, const ThreadInfo& b) {
      return std::tie(a.name, a.os_thread_id) < std::tie(b.name, b.os_thread_id);
    });
    return out;
  }

 private:
  std::mutex mutex_;
  std::map<std::int64_t, std::string> names_;
};

Registry& registry() {
  // Never destroyed: threads may still end while static objects are torn down.
  static Registry* r = new Registry;
  return *r;
}

// The calling thread's entry; removed from the registry when the thread ends.
struct Registration {
  std::optional<std::string> name;
  std::int64_t tid = 0;

  void set(std::string full_name) {
    tid = ::gettid();
    registry().set(tid, full_name);
    name = std::move(full_name);
  }
  void clear() {
    if (name) registry().erase(tid);
    name.reset();
  }
  ~Registration() { clear(); }
};

thread_local Registration this_thread_registration;

void set_kernel_name(const std::string& name) {
  std::string short_name = name.substr(0, kKernelNameBytes);
  // Cut on a UTF-8 character boundary.
  if (name.size() > kKernelNameBytes) {
    while (!short_name.empty() && (static_cast<unsigned char>(name[short_name.size()]) & 0xC0) == 0x80) {
      short_name.pop_back();
    }
  }
  ::pthread_setname_np(::pthread_self(), short_name.c_str());
}

void name_this_thread(std::string name) {
  set_kernel_name(name);
  this_thread_registration.set(std::move(name));
}

}  // namespace

struct NamedThread::Handle {
  pthread_t thread{};
  // Written by the thread before it ends, read after the join.
  std::optional<std::string> failure;
};

namespace {

struct StartArgs {
  std::string name;
  NamedThread::Body body;
  std::stop_token stop;
  std::optional<std::string>* failure;
};

void* run_thread(void* raw) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(raw));
  name_this_thread(args->name);
  try {
    args->body(args->stop);
  } catch (const std::exception& e) {
    *args->failure = e.what();
  } catch (...) {
    *args->failure = "unknown exception";
  }
  this_thread_registration.clear();
  return nullptr;
}

}  // namespace

Result<NamedThread> NamedThread::start(std::string name, Body body, ThreadOptions options) {
  auto handle = std::make_unique<Handle>();
  std::stop_source stop;
  auto args = std::make_unique<StartArgs>(StartArgs{name, std::move(body), stop.get_token(), &handle->failure});

  pthread_attr_t attr;
  if (int rc = ::pthread_attr_init(&attr); rc != 0) return fail("thread_start_failed", std::strerror(rc));
  int rc = 0;
  if (options.stack_size != 0) {
    rc = ::pthread_attr_setstacksize(&attr, std::max<std::size_t>(options.stack_size, PTHREAD_STACK_MIN));
  }
  if (rc == 0) rc = ::pthread_create(&handle->thread, &attr, run_thread, args.get());
  ::pthread_attr_destroy(&attr);
  if (rc != 0) {
    return fail("thread_start_failed", "cannot start thread " + name + ": " + std::strerror(rc));
  }
  args.release();  // the thread owns them now
  return NamedThread(std::move(name), std::move(stop), std::move(handle));
}

NamedThread::NamedThread(std::string name, std::stop_source stop, std::unique_ptr<Handle> handle)
    : name_(std::move(name)), stop_(std::move(stop)), handle_(std::move(handle)) {}

NamedThread::NamedThread(NamedThread&&) noexcept = default;

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
  if (this != &other) {
    request_stop();
    (void)join();
    name_ = std::move(other.name_);
    stop_ = std::move(other.stop_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

NamedThread::~NamedThread() {
  request_stop();
  (void)join();
}

Status NamedThread::join() {
  if (!handle_) return ok();
  ::pthread_join(handle_->thread, nullptr);
  std::unique_ptr<Handle> done = std::move(handle_);
  if (done->failure) return fail("thread_failed", "thread " + name_ + " failed: " + *done->failure);
  return ok();
}

std::string current_thread_name() {
  if (this_thread_registration.name) return *this_thread_registration.name;
  char buf[kKernelNameBytes + 1] = {};
  if (::pthread_getname_np(::pthread_self(), buf, sizeof buf) != 0) return {};
  return buf;
}

void set_current_thread_name(std::string name) { name_this_thread(std::move(name)); }

Status start_detached_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
      set_current_thread_name(std::move(name));
      body();
    }).detach();
  } catch (const std::system_error& e) {
    return fail("thread_start_failed", e.what());
  }
  return ok();
}

std::vector<ThreadInfo> named_threads() { return registry().list(); }

}  // namespace zuvo::base
