#pragma once
// The thread's execution state: whether the PC may sleep or turn its display off while this
// thread runs (Windows SetThreadExecutionState). Here the scripted desktop records each call so
// tests and the headless hub can read whether the PC is kept awake. Thread-safe.

#include <cstdint>
#include <mutex>
#include <vector>

namespace zuvo::os {

inline constexpr std::uint32_t kEsContinuous = 0x80000000u;
inline constexpr std::uint32_t kEsSystemRequired = 0x00000001u;
inline constexpr std::uint32_t kEsDisplayRequired = 0x00000002u;
// Keeps the PC and its display on until the state is set again.
inline constexpr std::uint32_t kEsKeepAwake = kEsContinuous | kEsSystemRequired | kEsDisplayRequired;

class ExecutionState {
 public:
  virtual ~ExecutionState() = default;
  // Sets the calling thread's execution state to `flags`; answers the previous flags, or 0 when
  // the call failed.
  virtual std::uint32_t set_thread_execution_state(std::uint32_t flags) = 0;
};

class ScriptedExecutionState final : public ExecutionState {
 public:
  std::uint32_t set_thread_execution_state(std::uint32_t flags) override {
    std::lock_guard lock(mu_);
    const std::uint32_t previous = current_;
    current_ = flags;
    calls_.push_back(flags);
    return previous == 0 ? kEsContinuous : previous;
  }

  // --- script side
  // The last flags set; 0 before any call.
  std::uint32_t current() const {
    std::lock_guard lock(mu_);
    return current_;
  }
  bool keeps_awake() const { return (current() & kEsSystemRequired) != 0; }
  // Every call's flags, in order.
  std::vector<std::uint32_t> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  mutable std::mutex mu_;  // guards current_ and calls_
  std::uint32_t current_ = 0;
  std::vector<std::uint32_t> calls_;
};

}  // namespace zuvo::os
