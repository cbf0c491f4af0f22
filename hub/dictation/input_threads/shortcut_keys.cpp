#include "hub/dictation/input_threads/shortcut_keys.h"

namespace zuvo::hub::dictation::input_threads {
namespace {

bool is_modifier(std::uint16_t vk) {
  return vk == 16 || vk == 17 || vk == 18 || vk == 91 || vk == 92 || (vk >= 160 && vk <= 165);
}

// The binding's main key against a side-specific key; a generic modifier code
// in a binding matches either side.
bool main_key_is(std::uint32_t binding_vk, std::uint16_t key) {
  if (binding_vk == key) return true;
  switch (binding_vk) {
    case 16: return key == 0xA0 || key == 0xA1;
    case 17: return key == 0xA2 || key == 0xA3;
    case 18: return key == 0xA4 || key == 0xA5;
    default: return false;
  }
}

}  // namespace

std::uint16_t side_specific(std::uint16_t vk, bool extended) {
  switch (vk) {
    case 16: return extended ? 0xA1 : 0xA0;
    case 17: return extended ? 0xA3 : 0xA2;
    case 18: return extended ? 0xA5 : 0xA4;
    default: return vk;
  }
}

ShortcutKeys::ShortcutKeys(std::vector<KeyBinding> bindings) { set_bindings(std::move(bindings)); }

void ShortcutKeys::set_bindings(std::vector<KeyBinding> bindings) {
  std::lock_guard lock(mu_);
  bindings_ = std::move(bindings);
  engaged_.assign(bindings_.size(), false);
}

bool ShortcutKeys::modifiers_match(std::uint16_t sides) {
  // Control, Alt, Shift, Windows: (left, right) keys of each family.
  static constexpr std::uint16_t kFamily[4][2] = {{0xA2, 0xA3}, {0xA4, 0xA5}, {0xA0, 0xA1}, {0x5B, 0x5C}};
  for (int f = 0; f < 4; ++f) {
    const unsigned want = (sides >> (2 * f)) & 3u;
    const bool left = held_.contains(kFamily[f][0]);
    const bool right = held_.contains(kFamily[f][1]);
    if ((want == 1 && !left && !right) || (want == 2 && !left) || (want == 3 && !right)) return false;
  }
  return true;
}

KeyDecision ShortcutKeys::decide(const os::KeyEdge& edge, bool by_hub) {
  KeyDecision decision;
  if (by_hub) return decision;
  const std::uint16_t key = side_specific(edge.vk, edge.extended);
  std::lock_guard lock(mu_);
  if (edge.down) {
    if (!is_modifier(key)) held_other_.insert(key);
    // Windows sends a Left Control press with AltGr.
    if (key == 0xA5 && last_pressed_ == 0xA2) held_.erase(0xA2);
    last_pressed_ = key;
    const bool repeat = !held_.insert(key).second;
    if (swallowed_.contains(key)) {
      decision.swallow = true;
      return decision;
    }
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
      if (repeat || engaged_[i] || !main_key_is(bindings_[i].vk, key)) continue;
      if (!modifiers_match(bindings_[i].sides)) continue;
      engaged_[i] = true;
      decision.edges.push_back({static_cast<std::uint32_t>(i), true});
    }
    if (!decision.edges.empty()) {
      decision.swallow = true;
      swallowed_.insert(key);
    }
    return decision;
  }
  held_.erase(key);
  held_other_.erase(key);
  decision.swallow = swallowed_.erase(key) > 0;
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    if (engaged_[i] && main_key_is(bindings_[i].vk, key)) {
      engaged_[i] = false;
      decision.edges.push_back({static_cast<std::uint32_t>(i), false});
    }
  }
  return decision;
}

bool ShortcutKeys::engaged() {
  std::lock_guard lock(mu_);
  for (bool e : engaged_) {
    if (e) return true;
  }
  return false;
}

void ShortcutKeys::resync_held_keys(const std::function<bool(std::uint16_t)>& is_down) {
  std::vector<std::uint16_t> down;
  for (std::uint16_t vk : kSideModifiers) {
    if (is_down(vk)) down.push_back(vk);
  }
  std::lock_guard lock(mu_);
  held_.clear();
  held_.insert(down.begin(), down.end());
  held_other_.clear();
}

std::vector<std::uint32_t> ShortcutKeys::release_all() {
  std::lock_guard lock(mu_);
  std::vector<std::uint32_t> released;
  for (std::size_t i = 0; i < engaged_.size(); ++i) {
    if (engaged_[i]) released.push_back(static_cast<std::uint32_t>(i));
    engaged_[i] = false;
  }
  held_.clear();
  held_other_.clear();
  swallowed_.clear();
  return released;
}

}  // namespace zuvo::hub::dictation::input_threads
