#include "hub/dictation/take/paste/take_handshake.h"

#include <algorithm>

namespace zuvo::hub::dictation::take {

std::string_view runtime_effect_name(RuntimeEffectKind kind) {
  static constexpr std::array<std::string_view, 13> kNames = {
      "process",         "commit-result", "commit-held-audio",        "record-retry", "record-deletion",
      "delete-audio",    "release-custody", "check-insertion", "record-insertion-attempt", "insert",
      "dispatch",        "review",          "cancel-effects"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : "unknown";
}

std::optional<RuntimeEffect> find_effect(const RuntimeStep& step, RuntimeEffectKind kind) {
  const auto it = std::find_if(step.effects.begin(), step.effects.end(),
                               [kind](const RuntimeEffect& e) { return e.kind == kind; });
  if (it == step.effects.end()) return std::nullopt;
  return *it;
}

std::string runtime_effect_summary(const RuntimeStep& step) {
  if (step.effects.empty()) return "none";
  std::string text;
  for (const auto& effect : step.effects) {
    if (!text.empty()) text += "+";
    text += runtime_effect_name(effect.kind);
  }
  return text;
}

RuntimeAnswer runtime_answer(const RuntimeStep& step) {
  RuntimeAnswer answer;
  // One entry: the delivery outcome joins entries itself, the summary is already joined.
  if (!step.effects.empty()) answer.steps.push_back(runtime_effect_summary(step));
  answer.detail = step.refusal;
  return answer;
}

InsertionConditions InsertionConditions::make(bool newest_capture, bool account) {
  InsertionConditions conditions;
  conditions.set_newest_capture(newest_capture);
  conditions.set_account(account);
  return conditions;
}

std::string dispatch_refusal_outcome(const std::optional<std::string>& code) {
  if (code == "newer_capture") return std::string(kInterruptedBeforeAttempt);
  if (code == "target_unavailable") return std::string(kNoFrontmostApplication);
  return std::string(kInsertionRejected);
}

}  // namespace zuvo::hub::dictation::take
