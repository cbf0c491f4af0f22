#pragma once
// Cleaning one take's text with the local engine: the plan (may the take use it, and within
// which time budget) and the request with the tidying and checking of its answer. Thread-safe;
// several takes may overlap.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dictation/cleanup/cleanup_prompt.h"

namespace zuvo::hub::dictation::cleanup_local {

class LocalCleanupEngine;

struct LocalCleanupBudget {
  std::chrono::milliseconds budget{};
  std::string route;  // the plan's label, handed back unchanged
};

// The cleaned text, or why there is none ("not started", "model not loaded in time", "no time
// left", "timed out", "engine unavailable", "unreadable answer", "empty answer", "punctuation
// only", "answer too long", "reasoning in the answer", "prompt echoed", "answer in another
// language").
struct LocalCleanupOutcome {
  std::optional<std::string> cleaned;
  std::string reason;
};

// Never waits for the engine. `engine` null: no engine record.
std::optional<LocalCleanupBudget> plan_local_cleanup(LocalCleanupEngine* engine, std::string_view transcript,
                                                     const core::dictation::cleanup::LocalCleanupOptions& options);

// Blocks for about `budget` at most, plus the time to build the request.
LocalCleanupOutcome clean_up_take_locally(LocalCleanupEngine* engine, std::string_view transcript,
                                          const core::dictation::cleanup::LocalCleanupOptions& options,
                                          const std::vector<std::string>& terms, std::chrono::milliseconds budget);

// The same on the hub's engine record.
std::optional<LocalCleanupBudget> plan_local_cleanup(std::string_view transcript,
                                                     const core::dictation::cleanup::LocalCleanupOptions& options);
LocalCleanupOutcome clean_up_take_locally(std::string_view transcript,
                                          const core::dictation::cleanup::LocalCleanupOptions& options,
                                          const std::vector<std::string>& terms, std::chrono::milliseconds budget);

// The answer token limit for a transcript, given its token estimate.
std::int64_t cleanup_answer_token_limit(std::string_view transcript, std::size_t estimated_tokens);

// A model's answer made ready for the check: text after the last "</think>", trimmed, one pair
// of wrapping quotes taken off, "EMPTY" made empty.
std::string tidy_cleanup_answer(std::string_view answer, std::string_view transcript);

}  // namespace zuvo::hub::dictation::cleanup_local
