#pragma once
// What local cleanup asks of the rest of the hub: the model fit and the service address table,
// the cleanup plan, speed estimate and answer check, the models event, the graphics-card memory,
// the "run dictation on" preference and the network watch. Passed in, so that the engine runs
// and is tested without those areas; an empty member means "not available" (see each line).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::hub::dictation::cleanup_local {

struct SpeedEstimate {
  std::int64_t ms_per_token = 0;
  bool confirmed = false;
};

struct CleanupPlanInput {
  std::optional<SpeedEstimate> speed{};
  std::string_view transcript{};
  std::string_view level{};
  std::string_view destination{};
  bool list_marker_set = false;
  std::string_view engine_kind{};
  std::int64_t budget_ceiling_ms = 0;
};

struct CleanupPlan {
  bool applies = false;
  bool use = false;
  std::int64_t budget_ms = 0;
  bool has_estimate = false;
  std::int64_t estimated_ms = 0;
  std::string route{};
};

struct CleanupVerdict {
  bool accepted = false;
  std::string reason{};  // "empty answer", "punctuation only", ... when rejected
};

struct ModelFitCandidate {
  std::string id;
  std::uint64_t size_bytes = 0;
  std::uint32_t memory_mb = 0;
};

struct ModelFitAnswer {
  std::vector<std::string> fitting{};
  std::optional<std::string> chosen{};
};

struct CleanupNeighbours {
  // Settings: the model fit (empty: the first model alone) and the cloud cleanup address (tag 0
  // of the service address table; empty: none).
  std::function<ModelFitAnswer(const std::vector<ModelFitCandidate>&, double memory_gib)> model_fit;
  std::function<std::optional<std::string>()> cloud_service_address;

  // Take runtime. Without plan_cleanup nothing is planned; without check_cleanup_answer every
  // answer is rejected; without record_cleanup_speed the estimate never changes.
  std::function<std::size_t(std::string_view)> estimate_text_tokens;
  std::function<CleanupPlan(const CleanupPlanInput&)> plan_cleanup;
  std::function<base::Result<SpeedEstimate>(std::optional<SpeedEstimate>, std::string_view event,
                                            std::string_view text, std::int64_t elapsed_ms)>
      record_cleanup_speed;
  std::function<CleanupVerdict(std::string_view transcript, std::string_view answer,
                               const std::vector<std::string_view>& prompt_lines,
                               const std::vector<std::string>& further_phrases)>
      check_cleanup_answer;
  std::function<bool(const std::string& address)> cloud_cleanup_reachable;

  // Local speech: the "dictation://models" event (force skips its throttle).
  std::function<void(bool force)> emit_dictation_models_changed;
  // Agent jobs: graphics-card memory for local AI in GB; none when unknown or unused.
  std::function<std::optional<double>()> local_ai_graphics_memory;
  // Onboarding: the "run dictation on" preference (none while absent or not loaded) and the
  // network watch's connectivity (0 offline, 1 online, 2 unknown).
  std::function<std::optional<std::string>()> run_dictation_on;
  std::function<int()> network_connectivity;
  // The machine: total physical memory in GiB; none when unknown.
  std::function<std::optional<double>()> physical_memory_gib;
};

}  // namespace zuvo::hub::dictation::cleanup_local
