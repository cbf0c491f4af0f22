#pragma once
// The standby line slot: one fresh client session (binding text, token, take key) that the
// token keeper keeps ready for the next realtime take, with its deadline and a generation that
// numbers every new binding. A claim copies the binding out and leaves it in the slot.
// Thread-safe: each call holds the slot's lock for its own check, copy or replace only.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "os/clock/clock.h"

namespace zuvo::desktop::dictation_socket {

inline constexpr std::size_t kMaxStandbyTokenBytes = 16377;

// The take key a binding was issued for; compared member by member.
struct StandbyTakeKey {
  std::optional<std::string> account;
  std::string scope;
  std::array<std::uint8_t, 16> id{};
  std::uint64_t generation = 0;
  friend bool operator==(const StandbyTakeKey&, const StandbyTakeKey&) = default;
};

struct StandbyClaim {
  enum class Outcome { claimed, claimed_with_deadline, refused } outcome = Outcome::refused;
  double seconds_left = 0;  // with claimed_with_deadline
  std::string binding;
  base::SecretString token;
  StandbyTakeKey take_key;
  std::uint64_t generation = 0;
};

struct StandbyHandOut {
  std::uint64_t generation = 0;
  os::SteadyTime at{};
};

class StandbySlot;
bool store_standby(StandbySlot& slot, StandbyTakeKey take_key, std::string_view binding, base::SecretString token,
                   std::optional<std::chrono::nanoseconds> validity);
void clear_standby(StandbySlot& slot);
bool standby_matches(const StandbySlot& slot, const StandbyTakeKey& take_key, std::string_view binding);
StandbyClaim claim_standby(StandbySlot& slot, const StandbyTakeKey& take_key, std::string_view binding,
                           std::uint64_t minimum_generation);
std::optional<std::uint64_t> current_standby_generation(const StandbySlot& slot);
// Marks the slot wanted and calls the owner's waker (outside every lock).
void wake_standby_owner(StandbySlot& slot);

class StandbySlot {
 public:
  explicit StandbySlot(std::shared_ptr<os::Clock> clock);

  // The owner's waker, called by wake_standby_owner; none to remove it.
  void set_waker(std::function<void()> waker);
  bool wanted() const { return wanted_.load(); }
  void clear_wanted() { wanted_.store(false); }
  std::uint64_t refusals() const { return refusals_.load(); }
  std::optional<StandbyHandOut> last_hand_out() const;
  // Token seconds left at the store, when the token carried an expiry.
  std::optional<double> token_seconds_left() const;

 private:
  friend bool store_standby(StandbySlot&, StandbyTakeKey, std::string_view, base::SecretString,
                            std::optional<std::chrono::nanoseconds>);
  friend void clear_standby(StandbySlot&);
  friend bool standby_matches(const StandbySlot&, const StandbyTakeKey&, std::string_view);
  friend StandbyClaim claim_standby(StandbySlot&, const StandbyTakeKey&, std::string_view, std::uint64_t);
  friend std::optional<std::uint64_t> current_standby_generation(const StandbySlot&);
  friend void wake_standby_owner(StandbySlot&);

  struct Binding {
    std::optional<double> token_seconds_left;
    std::string binding;
    base::SecretString token;
    StandbyTakeKey take_key;
  };

  std::shared_ptr<os::Clock> clock_;
  mutable std::mutex mu_;
  std::optional<Binding> binding_;
  std::optional<os::SteadyTime> deadline_;
  std::uint64_t generation_ = 0;
  std::atomic<std::uint64_t> refusals_{0};
  mutable std::mutex hand_out_mu_;
  std::optional<StandbyHandOut> hand_out_;
  std::atomic<bool> wanted_{false};
  std::mutex waker_mu_;
  std::shared_ptr<std::function<void()>> waker_;
};

}  // namespace zuvo::desktop::dictation_socket
