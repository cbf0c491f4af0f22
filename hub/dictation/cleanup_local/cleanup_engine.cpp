#include "hub/dictation/cleanup_local/cleanup_engine.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <fmt/format.h>

#include "base/random.h"
#include "core/dictation/cleanup/chat_request.h"
#include "core/dictation/cleanup/cleanup_prompt.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/process/child_process.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

namespace fs = std::filesystem;
namespace chat = core::dictation::cleanup;
using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kStage = "local cleanup";
constexpr std::string_view kWarmupText = "this is a warm up for zuvo so the first take is fast";

void log(std::string_view detail) { platform::stage_log_write(kStage, detail); }

// A free loopback port: bind port 0, read what the system gave, let it go.
std::optional<std::uint16_t> free_loopback_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  const boost::asio::ip::tcp::endpoint any(boost::asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor.open(any.protocol(), ec);
  if (!ec) acceptor.bind(any, ec);
  if (ec) return std::nullopt;
  const auto endpoint = acceptor.local_endpoint(ec);
  if (ec || endpoint.port() == 0) return std::nullopt;
  return endpoint.port();
}

std::string thread_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return std::to_string(n == 0 ? 4u : std::clamp(n, 2u, 8u));
}

}  // namespace

struct LocalCleanupEngine::State {
  std::shared_ptr<os::ChildProcess> process;
  base::SecretString key;
  std::string model_id;
  std::uint16_t port = 0;
};

bool cleanup_idle_close_due(bool online, std::chrono::seconds idle, double memory_gib,
                            const CleanupEngineTimings& timings) {
  if (online) return idle >= timings.online_idle_limit;
  return memory_gib < 24.0 && idle >= timings.local_idle_limit;
}

// The system's random source directly: stronger than a hash of time and process id keyed by it.
std::uint64_t random_key_part() { return base::random_u64(); }

std::atomic<bool>& online_cleanup_failure_mark() {
  static std::atomic<bool> mark{false};
  return mark;
}

LocalCleanupEngine::LocalCleanupEngine(CleanupEngineSetup setup)
    : setup_(std::move(setup)), last_use_(SteadyClock::now()) {}

std::shared_ptr<LocalCleanupEngine> LocalCleanupEngine::create(CleanupEngineSetup setup) {
  std::shared_ptr<LocalCleanupEngine> engine(new LocalCleanupEngine(std::move(setup)));
  engine->cleanup_folder_ = cleanup_folder_of(engine->setup_.models_dir);
  const auto& n = engine->setup_.neighbours;
  const double memory = n.physical_memory_gib ? n.physical_memory_gib().value_or(8.0) : 8.0;

  std::vector<ModelFitCandidate> candidates;
  for (const auto& model : cleanup_model_catalogue()) {
    candidates.push_back({std::string(model.id), model.size_bytes, model.memory_mb});
  }
  const ModelFitAnswer fit = n.model_fit ? n.model_fit(candidates, memory) : ModelFitAnswer{};
  for (const auto& id : fit.fitting) {
    if (const CleanupModel* model = find_cleanup_model(id)) engine->fitting_.push_back(model);
  }
  const CleanupModel* first = &cleanup_model_catalogue().front();
  if (engine->fitting_.empty()) engine->fitting_.push_back(first);
  engine->chosen_ = fit.chosen ? find_cleanup_model(*fit.chosen) : nullptr;
  if (engine->chosen_ == nullptr) engine->chosen_ = first;

  std::string on_this_pc;
  for (const auto& model : cleanup_model_catalogue()) {
    if (!cleanup_model_downloaded(engine->cleanup_folder_, model)) continue;
    if (!on_this_pc.empty()) on_this_pc += ", ";
    on_this_pc += model.display_name;
  }
  log(fmt::format("automatic {} ({} GB); on this PC: {}", engine->chosen_->display_name, std::llround(memory),
                  on_this_pc));
  return engine;
}

LocalCleanupEngine::~LocalCleanupEngine() {
  closing_ = true;
  std::optional<base::NamedThread> launch;
  std::optional<base::NamedThread> engine;
  {
    // Joined outside the lock: the launch thread may be about to take it.
    std::lock_guard lock(threads_mu_);
    launch = std::move(launch_thread_);
    engine = std::move(engine_thread_);
  }
  if (launch) launch->request_stop();
  if (engine) engine->request_stop();
  {
    // A loading server would keep the engine thread in its warm-up request.
    std::lock_guard lock(loading_mu_);
    if (loading_) loading_->terminate();
  }
  launch.reset();
  engine.reset();
  std::lock_guard lock(state_mu_);
  if (state_) state_->process->terminate();
  state_.reset();
}

const CleanupModel* LocalCleanupEngine::usable_model() const {
  return usable_cleanup_model(cleanup_folder_, fitting_, *chosen_);
}

std::optional<fs::path> LocalCleanupEngine::server_program() const {
  return setup_.find_server ? setup_.find_server() : std::nullopt;
}

bool LocalCleanupEngine::runs_online() const {
  const auto& n = setup_.neighbours;
  return dictation_runs_online(n.run_dictation_on ? n.run_dictation_on() : std::nullopt);
}

double LocalCleanupEngine::memory_figure() const {
  const auto& n = setup_.neighbours;
  if (n.local_ai_graphics_memory) {
    if (auto gpu = n.local_ai_graphics_memory()) return *gpu;
  }
  return n.physical_memory_gib ? n.physical_memory_gib().value_or(8.0) : 8.0;
}

void LocalCleanupEngine::emit_models_changed() const {
  if (setup_.neighbours.emit_dictation_models_changed) setup_.neighbours.emit_dictation_models_changed(true);
}

void LocalCleanupEngine::schedule_launch() {
  if (runs_online() || usable_model() == nullptr || !server_program()) return;
  std::lock_guard lock(threads_mu_);
  if (launch_thread_ || closing_) return;
  auto thread = base::NamedThread::spawn("zuvo-cleanup-launch", [this](std::stop_token stop) {
    if (sleep_for(stop, setup_.timings.launch_delay)) ensure_started("launch");
  });
  if (thread) launch_thread_.emplace(std::move(*thread));
}

void LocalCleanupEngine::ensure_started(std::string_view reason) {
  if (closing_) return;
  {
    std::lock_guard lock(state_mu_);
    if (state_) return;
  }
  if (failures_.load() > 2) return;
  if (starting_.exchange(true)) return;
  std::lock_guard lock(threads_mu_);
  if (closing_) {
    starting_ = false;
    return;
  }
  // A previous engine thread has left its state behind; make it end and reap it.
  if (engine_thread_) {
    engine_thread_->request_stop();
    sleep_cv_.notify_all();
    engine_thread_.reset();
  }
  auto thread = base::NamedThread::spawn(
      "zuvo-cleanup-engine", [this, reason = std::string(reason)](std::stop_token stop) { run(stop, reason); });
  if (thread) {
    engine_thread_.emplace(std::move(*thread));
  } else {
    starting_ = false;
  }
}

void LocalCleanupEngine::prepare(std::string_view reason) {
  if (usable_model() == nullptr || !server_program()) return;
  touch_last_use();
  ensure_started(reason);
}

void LocalCleanupEngine::note_online_result(bool ok) {
  const bool was_set = online_cleanup_failure_mark().exchange(!ok);
  if (!ok || was_set) touch_last_use();
}

std::vector<CleanupModelOffer> LocalCleanupEngine::model_offer() const {
  if (!server_program()) return {};
  return {{std::string(chosen_->id), chosen_->size_bytes, chosen_->memory_mb, usable_model() != nullptr}};
}

std::optional<RunningCleanupServer> LocalCleanupEngine::running() const {
  std::lock_guard lock(state_mu_);
  if (!state_) return std::nullopt;
  return RunningCleanupServer{state_->port, state_->key, state_->model_id, state_->process->id()};
}

std::optional<RunningCleanupServer> LocalCleanupEngine::wait_running(SteadyClock::time_point deadline) const {
  std::unique_lock lock(state_mu_);
  for (;;) {
    if (state_) return RunningCleanupServer{state_->port, state_->key, state_->model_id, state_->process->id()};
    if (!starting_.load() || SteadyClock::now() >= deadline) return std::nullopt;
    state_cv_.wait_until(lock, deadline);
  }
}

void LocalCleanupEngine::stop_serving(std::string_view model_id) {
  std::lock_guard lock(state_mu_);
  if (!state_ || state_->model_id != model_id) return;
  state_->process->terminate();
  state_.reset();
}

void LocalCleanupEngine::touch_last_use() {
  std::lock_guard lock(last_use_mu_);
  last_use_ = SteadyClock::now();
}

std::optional<SpeedEstimate> LocalCleanupEngine::speed() const {
  std::lock_guard lock(speed_mu_);
  return speed_;
}

void LocalCleanupEngine::record_speed(std::string_view event, std::string_view text, std::int64_t elapsed_ms) {
  const auto& record = setup_.neighbours.record_cleanup_speed;
  if (!record) return;
  std::lock_guard lock(speed_mu_);
  if (auto next = record(speed_, event, text, elapsed_ms)) speed_ = *next;
}

void LocalCleanupEngine::set_state(std::unique_ptr<State> state) {
  std::unique_ptr<State> old;
  {
    std::lock_guard lock(state_mu_);
    old = std::exchange(state_, std::move(state));
    starting_ = false;
  }
  state_cv_.notify_all();
  if (old) old->process->terminate();
}

bool LocalCleanupEngine::sleep_for(std::stop_token stop, std::chrono::milliseconds duration) {
  std::unique_lock lock(sleep_mu_);
  return !sleep_cv_.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

void LocalCleanupEngine::run(std::stop_token stop, std::string reason) {
  const auto program = server_program();
  const CleanupModel* model = usable_model();
  if (!program || model == nullptr) return set_state(nullptr);
  const auto started = SteadyClock::now();
  const auto port = free_loopback_port();
  if (!port) return set_state(nullptr);

  base::SecretString key;
  key.append(fmt::format("{:016x}{:016x}", random_key_part(), random_key_part()));
  log(fmt::format("loading {} ({})", model->display_name, reason));

  std::vector<std::string> args = {
      "--model", (cleanup_folder_ / fs::path(std::string(model->file_name))).string(),
      "--host", "127.0.0.1", "--port", std::to_string(*port),
      "--ctx-size", "8192", "--parallel", "1", "--threads", thread_count(),
      "--reasoning", "off", "--no-ui", "--log-disable"};
  const auto& n = setup_.neighbours;
  if (!n.local_ai_graphics_memory || !n.local_ai_graphics_memory()) {
    args.insert(args.end(), {"--device", "none"});
  }
  // The key goes in the environment: any user can read a process's command line.
  auto started_process = os::ChildProcess::start(
      *program, args,
      {.working_folder = program->parent_path(),
       .environment = {{"LLAMA_API_KEY", std::string(key.view())}},
       .below_normal_priority = true});
  if (!started_process) {
    ++failures_;
    log("the engine did not start: " + started_process.error().message);
    set_state(nullptr);
    return emit_models_changed();
  }
  std::shared_ptr<os::ChildProcess> process(std::move(*started_process));
  {
    std::lock_guard lock(loading_mu_);
    loading_ = process;
  }
  auto give_up = [&](std::string_view line) {
    if (!line.empty()) log(line);
    process->terminate();
    {
      std::lock_guard lock(loading_mu_);
      loading_.reset();
    }
    ++failures_;
    set_state(nullptr);
    emit_models_changed();
  };

  const std::string base_url = "http://127.0.0.1:" + std::to_string(*port);
  for (;;) {
    if (auto ended = process->exit_status()) {
      return give_up(fmt::format("the engine ended while loading ({})", ended->describe()));
    }
    base::net::HttpRequest health;
    health.url = base_url + "/health";
    health.headers = {{"Authorization", "Bearer " + std::string(key.view())}};
    health.connect_timeout = setup_.timings.health_timeout;
    health.total_timeout = setup_.timings.health_timeout;
    if (auto answer = setup_.http.send(health); answer && answer->status == 200) break;
    if (SteadyClock::now() - started > setup_.timings.load_limit) return give_up("the engine did not load in time");
    if (!sleep_for(stop, setup_.timings.ready_poll)) return give_up("");
  }

  const std::string message = chat::build_cleanup_user_message(kWarmupText, {.level = "standard", .language = "en"}, {});
  const auto warm_start = SteadyClock::now();
  const auto warmup = chat::request_chat_completion(setup_.http, *port, key.view(), message, 32,
                                                    setup_.timings.warmup_timeout);
  const auto ms_since = [](SteadyClock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - from).count();
  };
  const std::int64_t warm_ms = ms_since(warm_start);
  if (warmup) record_speed("warmup", chat::cleanup_system_prompt(), warm_ms);
  if (stop.stop_requested()) return give_up("");
  log(fmt::format("{} ready in {} ms (warm-up {} ms{})", model->display_name, ms_since(started), warm_ms,
                  warmup ? "" : ", failed"));

  touch_last_use();
  auto state = std::make_unique<State>();
  state->process = process;
  state->key = std::move(key);
  state->model_id = std::string(model->id);
  state->port = *port;
  {
    std::lock_guard lock(loading_mu_);
    loading_.reset();
  }
  set_state(std::move(state));
  emit_models_changed();
  supervise(stop, *port);
}

void LocalCleanupEngine::supervise(std::stop_token stop, std::uint16_t port) {
  const auto& n = setup_.neighbours;
  for (;;) {
    if (!sleep_for(stop, setup_.timings.supervision)) return;
    const bool online = runs_online();
    auto& mark = online_cleanup_failure_mark();
    if (online && mark.load() && n.cloud_service_address && n.cloud_cleanup_reachable) {
      if (auto address = n.cloud_service_address(); address && n.cloud_cleanup_reachable(*address)) {
        if (mark.exchange(false)) touch_last_use();
      }
    }
    const bool offline = n.network_connectivity && n.network_connectivity() == 0;
    const double memory = memory_figure();

    std::unique_lock lock(state_mu_);
    if (!state_ || state_->port != port) return;  // stopped or replaced elsewhere
    if (auto ended = state_->process->exit_status()) {
      log(fmt::format("the engine ended ({}); the next take starts it again", ended->describe()));
      ++failures_;
      state_.reset();
      lock.unlock();
      return emit_models_changed();
    }
    std::chrono::seconds idle;
    {
      std::lock_guard last_use_lock(last_use_mu_);
      if (online && (mark.load() || offline)) last_use_ = SteadyClock::now();
      idle = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - last_use_);
    }
    if (cleanup_idle_close_due(online, idle, memory, setup_.timings)) {
      log(fmt::format("closed after {} idle minutes", idle.count() / 60));
      state_->process->terminate();
      state_.reset();
      lock.unlock();
      return emit_models_changed();
    }
  }
}

namespace {

std::mutex& global_mu() {
  static std::mutex mu;
  return mu;
}

std::shared_ptr<LocalCleanupEngine>& global_engine() {
  static auto* engine = new std::shared_ptr<LocalCleanupEngine>();  // lives for the whole run
  return *engine;
}

}  // namespace

std::shared_ptr<LocalCleanupEngine> local_cleanup_engine() {
  std::lock_guard lock(global_mu());
  return global_engine();
}

void start_local_cleanup(CleanupEngineSetup setup) {
  std::shared_ptr<LocalCleanupEngine> engine;
  {
    std::lock_guard lock(global_mu());
    if (global_engine()) return;
    engine = LocalCleanupEngine::create(std::move(setup));
    global_engine() = engine;
  }
  engine->schedule_launch();
}

void ensure_cleanup_engine_started(std::string_view reason) {
  if (auto engine = local_cleanup_engine()) engine->ensure_started(reason);
}

void prepare_local_cleanup(std::string_view reason) {
  if (auto engine = local_cleanup_engine()) engine->prepare(reason);
}

void note_online_cleanup_result(bool ok) {
  if (auto engine = local_cleanup_engine()) return engine->note_online_result(ok);
  online_cleanup_failure_mark() = !ok;
}

std::vector<CleanupModelOffer> cleanup_model_offer() {
  if (auto engine = local_cleanup_engine()) return engine->model_offer();
  return {};
}

}  // namespace zuvo::hub::dictation::cleanup_local
