#include "hub/dictation/take/parts/take_parts.h"

#include <array>

namespace zuvo::hub::dictation::take {

std::string runtime_effect_name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 13> kNames = {
      "process", "commit-result", "commit-held-audio", "record-retry", "record-deletion",
      "delete-audio", "release-custody", "check-insertion", "record-insertion-attempt", "insert",
      "dispatch", "review", "cancel-effects"};
  if (kind < kNames.size()) return std::string(kNames[kind]);
  return "effect-" + std::to_string(kind);
}

std::string runtime_effect_summary(const RuntimeStep& step) {
  if (step.effects.empty()) return "none";
  std::string out;
  for (const auto& effect : step.effects) {
    if (!out.empty()) out += '+';
    out += runtime_effect_name(effect.kind);
  }
  return out;
}

std::string short_entry_id(std::string_view entry_id) {
  if (entry_id.size() <= 8) return std::string(entry_id);
  const auto ninth = static_cast<unsigned char>(entry_id[8]);
  // A continuation byte would split a character: show the whole id instead.
  if ((ninth & 0xC0) == 0x80) return std::string(entry_id);
  return std::string(entry_id.substr(0, 8));
}

}  // namespace zuvo::hub::dictation::take
