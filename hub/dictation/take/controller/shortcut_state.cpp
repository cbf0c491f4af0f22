#include "hub/dictation/take/controller/shortcut_state.h"

#include <future>

namespace zuvo::hub::dictation::take {

ShortcutState::ShortcutState(ControllerSender sender, GestureMode mode, std::vector<ShortcutBinding> dictation_bindings)
    : sender_(std::move(sender)), mode_(mode), dictation_(std::move(dictation_bindings)) {}

bool ShortcutState::post(ControllerMessage message) const {
  std::optional<ControllerSender> sender;
  {
    std::lock_guard lock(sender_mu_);
    sender = sender_;
  }
  return sender && sender->send(std::move(message));
}

void ShortcutState::close_inbox() {
  std::optional<ControllerSender> gone;
  std::lock_guard lock(sender_mu_);
  gone = std::exchange(sender_, std::nullopt);
}

GestureMode ShortcutState::mode() const {
  std::lock_guard lock(mode_mu_);
  return mode_;
}

void ShortcutState::set_mode(GestureMode mode) {
  std::lock_guard lock(mode_mu_);
  mode_ = mode;
}

std::vector<ShortcutBinding> ShortcutState::dictation_bindings() const {
  std::lock_guard lock(bindings_mu_);
  return dictation_;
}

void ShortcutState::set_dictation_bindings(std::vector<ShortcutBinding> bindings) {
  std::lock_guard lock(bindings_mu_);
  dictation_ = std::move(bindings);
}

std::vector<ShortcutBinding> ShortcutState::ask_bindings() const {
  std::lock_guard lock(bindings_mu_);
  return ask_;
}

void ShortcutState::set_ask_bindings(std::vector<ShortcutBinding> bindings) {
  std::lock_guard lock(bindings_mu_);
  ask_ = std::move(bindings);
}

std::optional<ShortcutBinding> ShortcutState::binding_at(std::uint32_t index) const {
  std::lock_guard lock(bindings_mu_);
  const auto& list = index < 16 ? dictation_ : ask_;
  const std::size_t at = index < 16 ? index : index - 16;
  if (at >= list.size()) return std::nullopt;
  return list[at];
}

namespace {
std::mutex g_state_mu;
std::shared_ptr<ShortcutState> g_state;
}  // namespace

bool set_shortcut_state(std::shared_ptr<ShortcutState> state) {
  std::lock_guard lock(g_state_mu);
  if (g_state) return false;
  g_state = std::move(state);
  return true;
}

std::shared_ptr<ShortcutState> shortcut_state() {
  std::lock_guard lock(g_state_mu);
  return g_state;
}

ControllerGauges& controller_gauges() {
  static ControllerGauges gauges;
  return gauges;
}

std::pair<bool, TakeId> claim_idle_take(const ShortcutState* state, std::chrono::milliseconds wait) {
  if (state == nullptr) return {false, 0};
  auto reply = std::make_shared<std::promise<std::pair<bool, TakeId>>>();
  auto answer = reply->get_future();
  if (!state->post(msg::ClaimIdleTake{std::move(reply)})) return {false, 0};
  if (answer.wait_for(wait) != std::future_status::ready) return {false, 0};
  try {
    return answer.get();
  } catch (const std::future_error&) {  // the controller dropped the claim unanswered
    return {false, 0};
  }
}

std::pair<bool, TakeId> claim_idle_take() {
  const auto state = shortcut_state();
  return claim_idle_take(state.get());
}

}  // namespace zuvo::hub::dictation::take
