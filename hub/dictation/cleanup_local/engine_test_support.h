#pragma once
// Test support: a cleanup engine over the fake server program in a temporary models folder,
// with short timings and the stage log in the same folder.

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "hub/dictation/cleanup_local/cleanup_engine.h"
#include "hub/platform/stage_log/stage_log.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::cleanup_local::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Polls `done` until it holds or `limit` passes; the engine's threads give nothing to wait on.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::stage_log_open(dir_.path() / "logs").has_value());
    online_cleanup_failure_mark() = false;
    fs::create_directories(cleanup_folder());
    behave(nlohmann::json::object());
  }

  fs::path cleanup_folder() const { return dir_.path() / "models" / "cleanup"; }
  fs::path model_file() const { return cleanup_folder() / "Qwen3.5-2B-Q4_K_M.gguf"; }

  // What the fake server does from now on.
  void behave(const nlohmann::json& behaviour) {
    ASSERT_TRUE(base::write_file_atomically(model_file(), behaviour.dump()).has_value());
  }

  std::vector<nlohmann::json> server_requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(model_file().string() + ".requests");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  std::string stage_log() const {
    platform::stage_log_flush(5s);
    return read_file(dir_.path() / "logs" / std::string(platform::kStageLogFileName));
  }

  CleanupEngineSetup setup() {
    CleanupEngineSetup s{.models_dir = dir_.path() / "models",
                         .find_server = [this]() -> std::optional<fs::path> {
                           if (!server_present) return std::nullopt;
                           return fs::path(ZUVO_FAKE_LLAMA_SERVER);
                         },
                         .http = *base::net::HttpClient::create()};
    s.neighbours.model_fit = [](const std::vector<ModelFitCandidate>& c, double) {
      return ModelFitAnswer{{c[0].id}, c[0].id};
    };
    s.neighbours.physical_memory_gib = [this] { return memory_gib; };
    s.neighbours.run_dictation_on = [this] { return preference; };
    s.neighbours.emit_dictation_models_changed = [this](bool force) {
      if (force) ++models_events;
    };
    s.neighbours.estimate_text_tokens = [](std::string_view text) { return (text.size() + 3) / 4; };
    s.neighbours.record_cleanup_speed = [this](std::optional<SpeedEstimate>, std::string_view event,
                                               std::string_view, std::int64_t) -> base::Result<SpeedEstimate> {
      std::lock_guard lock(events_mu);
      speed_events.emplace_back(event);
      return SpeedEstimate{7, event != "warmup"};
    };
    s.timings = {.launch_delay = 10ms,
                 .load_limit = 10s,
                 .ready_poll = 10ms,
                 .health_timeout = 1s,
                 .warmup_timeout = 10s,
                 .supervision = 20ms,
                 .online_idle_limit = 3600s,
                 .local_idle_limit = 3600s};
    return s;
  }

  std::vector<std::string> events() {
    std::lock_guard lock(events_mu);
    return speed_events;
  }

  testing::TempDir dir_;
  bool server_present = true;
  double memory_gib = 16;
  std::optional<std::string> preference = "local";
  std::atomic<int> models_events{0};
  std::mutex events_mu;
  std::vector<std::string> speed_events;
};

}  // namespace zuvo::hub::dictation::cleanup_local::test
