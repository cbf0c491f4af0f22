#include "desktop/dictation_socket/standby_slot.h"

#include <limits>

#include "desktop/dictation_socket/token_expiry.h"

namespace zuvo::desktop::dictation_socket {
namespace {

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

bool is_storable_token(std::string_view token) {
  return !is_blank(token) && token.size() <= kMaxStandbyTokenBytes &&
         token.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

}  // namespace

StandbySlot::StandbySlot(std::shared_ptr<os::Clock> clock) : clock_(std::move(clock)) {}

void StandbySlot::set_waker(std::function<void()> waker) {
  std::lock_guard lock(waker_mu_);
  waker_ = waker ? std::make_shared<std::function<void()>>(std::move(waker)) : nullptr;
}

std::optional<StandbyHandOut> StandbySlot::last_hand_out() const {
  std::lock_guard lock(hand_out_mu_);
  return hand_out_;
}

std::optional<double> StandbySlot::token_seconds_left() const {
  std::lock_guard lock(mu_);
  return binding_ ? binding_->token_seconds_left : std::nullopt;
}

bool store_standby(StandbySlot& slot, StandbyTakeKey take_key, std::string_view binding, base::SecretString token,
                   std::optional<std::chrono::nanoseconds> validity) {
  if (!is_storable_token(token.view()) || binding.empty()) return false;
  std::optional<os::SteadyTime> deadline;
  if (validity) deadline = slot.clock_->monotonic_now() + *validity;

  std::lock_guard lock(slot.mu_);
  std::optional<double> seconds_left;
  std::uint64_t generation = 1;
  const bool same = slot.binding_ && slot.binding_->take_key == take_key && slot.binding_->binding == binding &&
                    slot.binding_->token == token;
  if (same) {
    seconds_left = slot.binding_->token_seconds_left;
    generation = slot.generation_;
    if (!validity) deadline = slot.deadline_;
  } else {
    if (slot.binding_) {
      generation = slot.generation_ == std::numeric_limits<std::uint64_t>::max() ? slot.generation_ : slot.generation_ + 1;
    }
    if (auto expiry = token_expiry(token.view())) {
      const double now = std::chrono::duration<double>(slot.clock_->wall_now().time_since_epoch()).count();
      seconds_left = static_cast<double>(*expiry) - now;
    }
  }
  slot.binding_ = StandbySlot::Binding{seconds_left, std::string(binding), std::move(token), std::move(take_key)};
  slot.deadline_ = deadline;
  slot.generation_ = generation;
  return true;
}

void clear_standby(StandbySlot& slot) {
  std::lock_guard lock(slot.mu_);
  slot.binding_.reset();
  slot.deadline_.reset();
  slot.generation_ = 0;
}

bool standby_matches(const StandbySlot& slot, const StandbyTakeKey& take_key, std::string_view binding) {
  std::lock_guard lock(slot.mu_);
  if (!slot.binding_ || slot.binding_->take_key != take_key || slot.binding_->binding != binding) return false;
  return !slot.deadline_ || slot.clock_->monotonic_now() < *slot.deadline_;
}

StandbyClaim claim_standby(StandbySlot& slot, const StandbyTakeKey& take_key, std::string_view binding,
                           std::uint64_t minimum_generation) {
  StandbyClaim claim;
  std::lock_guard lock(slot.mu_);
  const auto now = slot.clock_->monotonic_now();
  if (!slot.binding_ || slot.binding_->take_key != take_key || slot.binding_->binding != binding ||
      slot.generation_ < minimum_generation || (slot.deadline_ && now >= *slot.deadline_)) {
    ++slot.refusals_;
    return claim;
  }
  {
    std::lock_guard hand_out(slot.hand_out_mu_);
    slot.hand_out_ = StandbyHandOut{slot.generation_, now};
  }
  claim.binding = slot.binding_->binding;
  claim.token = slot.binding_->token;
  claim.take_key = slot.binding_->take_key;
  claim.generation = slot.generation_;
  if (slot.deadline_) {
    claim.outcome = StandbyClaim::Outcome::claimed_with_deadline;
    claim.seconds_left = std::chrono::duration<double>(*slot.deadline_ - now).count();
  } else {
    claim.outcome = StandbyClaim::Outcome::claimed;
  }
  return claim;
}

std::optional<std::uint64_t> current_standby_generation(const StandbySlot& slot) {
  std::lock_guard lock(slot.mu_);
  return slot.binding_ ? std::optional(slot.generation_) : std::nullopt;
}

void wake_standby_owner(StandbySlot& slot) {
  slot.wanted_ = true;
  std::shared_ptr<std::function<void()>> waker;
  {
    std::lock_guard lock(slot.waker_mu_);
    waker = slot.waker_;
  }
  if (waker) (*waker)();
}

}  // namespace zuvo::desktop::dictation_socket
