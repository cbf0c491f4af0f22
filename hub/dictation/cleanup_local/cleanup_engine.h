#pragma once
// The local cleanup engine: one per hub run. It starts the llama.cpp server program as a hidden
// child on 127.0.0.1 with a fitting model, waits until it answers, warms it up, supervises it
// (exit, idle close) and gives up after three failures. The API key reaches the server through
// its environment (LLAMA_API_KEY), never its command line.
//
// Threads: "zuvo-cleanup-launch" (delayed first start) and "zuvo-cleanup-engine" (start, then
// supervision; at most one). Every method is thread-safe; the destructor ends both threads and
// the server.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/named_thread.h"
#include "base/net/http_client.h"
#include "base/secret.h"
#include "hub/dictation/cleanup_local/cleanup_models.h"
#include "hub/dictation/cleanup_local/cleanup_neighbours.h"

namespace zuvo::os {
class ChildProcess;
}

namespace zuvo::hub::dictation::cleanup_local {

using namespace std::chrono_literals;

struct CleanupEngineTimings {
  std::chrono::milliseconds launch_delay = 10s;
  std::chrono::milliseconds load_limit = 240s;
  std::chrono::milliseconds ready_poll = 250ms;
  std::chrono::milliseconds health_timeout = 1500ms;
  std::chrono::milliseconds warmup_timeout = 240s;
  std::chrono::milliseconds supervision = 30s;
  std::chrono::seconds online_idle_limit = 2700s;
  std::chrono::seconds local_idle_limit = 3600s;
};

struct CleanupEngineSetup {
  std::filesystem::path models_dir;
  std::function<std::optional<std::filesystem::path>()> find_server;  // find_llama_server
  base::net::HttpClient http;
  CleanupNeighbours neighbours{};
  CleanupEngineTimings timings{};
};

struct CleanupModelOffer {
  std::string id;
  std::uint64_t size_bytes = 0;
  std::uint32_t memory_mb = 0;
  bool installed = false;
};

// A copy of what a request needs from the running engine.
struct RunningCleanupServer {
  std::uint16_t port = 0;
  base::SecretString key;
  std::string model_id;
  int process_id = 0;
};

// True when an idle engine should close: online after the online limit; local with less than
// 24 GB after the local limit; local with 24 GB or more never.
bool cleanup_idle_close_due(bool online, std::chrono::seconds idle, double memory_gib,
                            const CleanupEngineTimings& timings = {});

// 64 unpredictable bits for the API key.
std::uint64_t random_key_part();

class LocalCleanupEngine {
 public:
  // Chooses the models for this PC's memory and logs the choice. Starts nothing.
  static std::shared_ptr<LocalCleanupEngine> create(CleanupEngineSetup setup);
  ~LocalCleanupEngine();
  LocalCleanupEngine(const LocalCleanupEngine&) = delete;
  LocalCleanupEngine& operator=(const LocalCleanupEngine&) = delete;

  const std::filesystem::path& cleanup_folder() const { return cleanup_folder_; }
  const std::vector<const CleanupModel*>& fitting_models() const { return fitting_; }
  const CleanupModel& chosen_model() const { return *chosen_; }
  const CleanupModel* usable_model() const;
  std::optional<std::filesystem::path> server_program() const;
  const CleanupNeighbours& neighbours() const { return setup_.neighbours; }
  const base::net::HttpClient& http() const { return setup_.http; }

  // Start-up step: when dictation runs locally, a model is usable and the server is found, asks
  // for a start after the launch delay.
  void schedule_launch();
  // Asks for the server unless it runs, starts, or failed three times. Never waits.
  void ensure_started(std::string_view reason);
  void prepare(std::string_view reason);
  void note_online_result(bool ok);
  std::vector<CleanupModelOffer> model_offer() const;

  // State. `running()` copies the port and key; `wait_running` waits for a start in progress
  // until `deadline` and answers the server or none.
  std::optional<RunningCleanupServer> running() const;
  std::optional<RunningCleanupServer> wait_running(std::chrono::steady_clock::time_point deadline) const;
  bool starting() const { return starting_.load(); }
  std::uint32_t failures() const { return failures_.load(); }
  // Stops serving `model_id` (a removed model): state None and the server ended.
  void stop_serving(std::string_view model_id);

  void touch_last_use();
  std::optional<SpeedEstimate> speed() const;
  // Runs record_cleanup_speed under the speed lock and keeps its answer unless it is an error.
  void record_speed(std::string_view event, std::string_view text, std::int64_t elapsed_ms);

 private:
  struct State;
  explicit LocalCleanupEngine(CleanupEngineSetup setup);
  void run(std::stop_token stop, std::string reason);
  void supervise(std::stop_token stop, std::uint16_t port);
  void set_state(std::unique_ptr<State> state);  // clears starting and wakes waiters
  bool sleep_for(std::stop_token stop, std::chrono::milliseconds duration);
  bool runs_online() const;
  double memory_figure() const;
  void emit_models_changed() const;

  CleanupEngineSetup setup_;
  std::filesystem::path cleanup_folder_;
  std::vector<const CleanupModel*> fitting_;
  const CleanupModel* chosen_ = nullptr;

  mutable std::mutex state_mu_;
  mutable std::condition_variable state_cv_;
  std::unique_ptr<State> state_;  // null: None

  mutable std::mutex speed_mu_;
  std::optional<SpeedEstimate> speed_;

  mutable std::mutex last_use_mu_;
  std::chrono::steady_clock::time_point last_use_;

  std::atomic<std::uint32_t> failures_{0};
  std::atomic<bool> starting_{false};
  std::atomic<bool> closing_{false};

  std::mutex loading_mu_;  // the server while it loads, so the destructor can end it
  std::shared_ptr<os::ChildProcess> loading_;

  std::mutex sleep_mu_;
  std::condition_variable_any sleep_cv_;

  std::mutex threads_mu_;
  std::optional<base::NamedThread> launch_thread_;
  std::optional<base::NamedThread> engine_thread_;
};

// The process-wide mark that the cloud path of dictation failed recently.
std::atomic<bool>& online_cleanup_failure_mark();

// The hub's one engine record: built once by start_local_cleanup, never replaced.
std::shared_ptr<LocalCleanupEngine> local_cleanup_engine();
void start_local_cleanup(CleanupEngineSetup setup);
void ensure_cleanup_engine_started(std::string_view reason);
void prepare_local_cleanup(std::string_view reason);
void note_online_cleanup_result(bool ok);
std::vector<CleanupModelOffer> cleanup_model_offer();

}  // namespace zuvo::hub::dictation::cleanup_local
