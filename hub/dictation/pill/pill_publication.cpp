#include "hub/dictation/pill/pill_publication.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "hub/dictation/pill/kept_safe_card.h"
#include "hub/dictation/pill/pet.h"
#include "hub/dictation/pill/pill_channel.h"
#include "hub/dictation/pill/take_outcome.h"
#include "hub/platform/settings/settings_store.h"

namespace zuvo::hub::dictation {
namespace {

std::atomic<std::uint64_t> g_latest_take{0};

struct PillPublication {
  std::mutex mu;
  std::uint64_t last_take = 0;
  bool offline_notice = false;  // holds for the current take
};

PillPublication& publication() {
  static PillPublication p;
  return p;
}

struct KeptCell {
  std::mutex mu;
  std::optional<KeptDictation> kept;
};

KeptCell& kept_cell() {
  static KeptCell k;
  return k;
}

bool is_in_progress(const PillState& s) {
  return std::holds_alternative<PillListening>(s.state) || std::holds_alternative<PillWords>(s.state) ||
         std::holds_alternative<PillHandsFree>(s.state) || std::holds_alternative<PillWorking>(s.state) ||
         std::holds_alternative<PillChip>(s.state);
}

void raise_latest_take(std::uint64_t take) {
  auto seen = g_latest_take.load();
  while (seen < take && !g_latest_take.compare_exchange_weak(seen, take)) {
  }
}

}  // namespace

std::uint64_t latest_take_number() { return g_latest_take.load(); }

void publish_take_pill_state(std::uint64_t take, PillState state) {
  raise_latest_take(take);
  {
    auto& p = publication();
    std::lock_guard lock(p.mu);
    if (take < p.last_take) return;
    if (take > p.last_take || !is_in_progress(state)) p.offline_notice = false;
    p.last_take = take;
    if (auto* working = std::get_if<PillWorking>(&state.state)) {
      if (working->word == kOfflineWorkingNotice) p.offline_notice = true;
      if (p.offline_notice) working->word = std::string(kOfflineWorkingNotice);
    }
  }
  if (take_has_outcome_waiter(take)) record_take_outcome(take, state);
  update_pet_for_take(take, state);
  (void)pill_send(take, std::move(state));
}

void publish_kept_dictation(std::uint64_t take, std::string text, std::optional<std::string> sentence,
                            std::string entry_id) {
  PillState card = kept_safe_card(text, std::move(sentence), false);
  {
    std::lock_guard lock(kept_cell().mu);
    kept_cell().kept = KeptDictation{std::move(text), std::move(entry_id), take};
  }
  publish_take_pill_state(take, std::move(card));
}

std::optional<KeptDictation> kept_dictation() {
  std::lock_guard lock(kept_cell().mu);
  return kept_cell().kept;
}

std::optional<KeptDictation> take_kept_dictation() {
  std::lock_guard lock(kept_cell().mu);
  return std::exchange(kept_cell().kept, std::nullopt);
}

bool pet_wanted(const std::optional<nlohmann::json>& show_pet, const std::optional<nlohmann::json>& where_appears) {
  if (show_pet && show_pet->is_boolean() && show_pet->get<bool>()) return true;
  return where_appears && where_appears->is_string() && where_appears->get_ref<const std::string&>() == "pet";
}

std::uint32_t pet_size_setting(const std::optional<nlohmann::json>& pet_size) {
  if (!pet_size) return kDefaultPetSize;
  const auto& v = *pet_size;
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    return n <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(n) : kDefaultPetSize;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= 0 && n <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(n) : kDefaultPetSize;
  }
  if (v.is_number_float()) {
    // 250.0 is a whole number; 12.5 is not.
    const double d = v.get<double>();
    if (d >= 0 && d <= std::numeric_limits<std::uint32_t>::max() && std::trunc(d) == d) {
      return static_cast<std::uint32_t>(d);
    }
  }
  return kDefaultPetSize;
}

void apply_pet_window_state() {
  auto app = pet_app_handle();
  if (!app) return;
  const bool wanted =
      pet_wanted(platform::settings_read_value("showZuvoPet"), platform::settings_read_value("whereZuvoAppears"));
  if (wanted) {
    const auto size = pet_size_setting(platform::settings_read_value("petSize"));
    const PetView view = current_pet_view(size);
    apply_pet_view(*app, view);
    return;
  }
  if (app->window(kPetWindowLabel)) (void)app->hide(kPetWindowLabel);
}

}  // namespace zuvo::hub::dictation
