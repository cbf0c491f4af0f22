#include "hub/dictation/take/runtime/take_runtime.h"

#include <atomic>
#include <utility>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kStage = "online take";

std::atomic<TakeRuntimeHost*> g_host{nullptr};
std::mutex g_create_mu;

}  // namespace

void TakeRuntime::set_keeper(std::shared_ptr<TokenKeeperHandle> keeper) {
  std::lock_guard lock(keeper_mu_);
  keeper_ = std::move(keeper);
}

bool TakeRuntime::nudge_token_keeper() {
  std::lock_guard lock(keeper_mu_);
  if (!keeper_) return false;
  keeper_->nudge();
  return true;
}

void TakeRuntime::set_identity(std::shared_ptr<const AccountIdentity> identity) {
  std::lock_guard lock(identity_mu_);
  identity_ = std::move(identity);
}

std::shared_ptr<const AccountIdentity> TakeRuntime::identity() const {
  std::lock_guard lock(identity_mu_);
  return identity_;
}

void take_network_watch_loop(NetworkNotices& notices, const TakeSender& sender) {
  while (auto notice = notices.next()) {
    bool posted = true;
    if (*notice == kNetworkChanged) {
      posted = sender.send(step::NetworkChanged{"network changed"});
    } else if (*notice == kNetworkRestored) {
      posted = sender.send(step::NetworkBack{});
    }
    if (!posted) return;
  }
}

TakeRuntimeHost::~TakeRuntimeHost() {
  sender_.reset();
  // Each thread's destructor asks it to stop and waits; the network watch ends with its notices.
  watch_thread_.reset();
  network_thread_.reset();
  take_thread_.reset();
}

std::optional<TakeSender> TakeRuntimeHost::take_sender() const { return sender_; }

void TakeRuntimeHost::note_woke_from_sleep() {
  runtime_->nudge_token_keeper();
  if (sender_) sender_->send(step::NetworkChanged{"woke from sleep"});
}

std::unique_ptr<TakeRuntimeHost> build_take_runtime(TakeRuntimeServices services) {
  std::unique_ptr<TakeRuntimeHost> host(new TakeRuntimeHost);
  host->runtime_ = std::make_shared<TakeRuntime>();
  host->take_clock_ = std::make_shared<TakeClock>(services.clock);
  host->gauges_ = services.gauges ? services.gauges : &take_thread_gauges();
  auto runtime = host->runtime_;

  if (auto keeper = services.start_token_keeper(runtime->token_cell, runtime)) {
    runtime->set_keeper(std::move(*keeper));
  } else {
    platform::stage_log_write(kStage, "the token keeper could not start (" + keeper.error().message +
                                          "): every take is refused");
  }

  services.listen("platform://sign-in", [weak = std::weak_ptr(runtime)] {
    if (auto r = weak.lock()) r->nudge_token_keeper();
  });

  auto store = [&]() -> base::Result<std::shared_ptr<TakeStore>> {
    auto data = services.local_data_folder();
    if (!data) return std::unexpected(data.error());
    return services.open_take_store(*data / "Dictation" / "Takes");
  }();
  if (store) {
    host->store_ = std::move(*store);
  } else {
    platform::stage_log_write(kStage, "the take folder cannot be used (" + store.error().message +
                                          "): every take is refused");
    host->store_ = std::make_shared<NullTakeStore>();
  }

  auto channel = TakeChannel::create();
  host->sender_ = channel.sender;

  if (auto notices = services.subscribe_network_notices ? services.subscribe_network_notices() : nullptr) {
    auto thread = base::NamedThread::spawn(
        "zuvo-dictation-take-network",
        [notices, sender = channel.sender] { take_network_watch_loop(*notices, sender); });
    if (thread) host->network_thread_ = std::move(*thread);
  }

  auto take_thread = base::NamedThread::spawn(
      "zuvo-dictation-take",
      [sender = channel.sender, receiver = std::move(channel.receiver), runtime, store = host->store_,
       make = services.make_step_handlers, clock = host->take_clock_, gauges = host->gauges_,
       pid = services.process_id](std::stop_token stop) mutable {
        auto handlers = make ? make(sender, runtime, store) : nullptr;
        if (!handlers) return;
        auto state = new_take_thread_state(pid, clock->clock(), std::move(sender));
        take_step_driver(std::move(state), std::move(receiver), *handlers, *clock, *gauges, stop);
      },
      services.take_thread_options);

  if (services.watchdog) {
    auto watch = base::NamedThread::spawn("zuvo-dictation-take-watch", std::move(services.watchdog));
    if (watch) host->watch_thread_ = std::move(*watch);
  }

  if (take_thread) {
    host->take_thread_ = std::move(*take_thread);
  } else {
    platform::stage_log_write(kStage, "the take thread could not start (" + take_thread.error().message + ")");
  }
  return host;
}

bool create_take_runtime(TakeRuntimeServices services) {
  std::lock_guard lock(g_create_mu);
  if (g_host.load(std::memory_order_acquire)) return false;
  // Kept for the life of the process: its threads are never joined.
  g_host.store(build_take_runtime(std::move(services)).release(), std::memory_order_release);
  return true;
}

TakeRuntimeHost* take_runtime_host() { return g_host.load(std::memory_order_acquire); }

bool post_take_signal(const TakeSender& sender, TakeSignal signal, const TakeClock& clock,
                      TakeThreadGauges& gauges) {
  if (const auto* start = std::get_if<TakeStart>(&signal)) {
    gauges.last_start_handoff_ms.store(clock.now_ms(), std::memory_order_release);
    auto& highest = gauges.highest_handed_off_take_id;
    auto seen = highest.load(std::memory_order_acquire);
    while (seen < start->take_id && !highest.compare_exchange_weak(seen, start->take_id, std::memory_order_acq_rel)) {
    }
  }
  return sender.send(std::move(signal));
}

bool post_take_signal(TakeSignal signal) {
  auto* host = take_runtime_host();
  if (!host) return false;
  auto sender = host->take_sender();
  if (!sender) return false;
  return post_take_signal(*sender, std::move(signal), host->take_clock(), host->gauges());
}

}  // namespace zuvo::hub::dictation::take
