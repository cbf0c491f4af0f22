#include "hub/dictation/pill/pet.h"

#include <mutex>
#include <string>

#include "base/codec/codec.h"
#include "hub/dictation/pill/pill_publication.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation {
namespace {

struct Pet {
  std::mutex mu;
  std::optional<shell::App> app;
  PetState state;
  bool top_fixed = false;
  bool leading_fixed = false;
};

Pet& pet() {
  static Pet p;
  return p;
}

}  // namespace

bool pet_start(const shell::App& app) {
  std::lock_guard lock(pet().mu);
  if (pet().app) return false;
  pet().app = app;
  return true;
}

std::optional<shell::App> pet_app_handle() {
  std::lock_guard lock(pet().mu);
  return pet().app;
}

void update_pet_for_take(std::uint64_t take, const PillState& state) {
  {
    std::lock_guard lock(pet().mu);
    if (!pet().app) return;
    PetState& s = pet().state;
    if (take < s.take) return;
    if (take > s.take) {
      s = PetState{take, std::nullopt, std::nullopt};
    }
    if (is_card_kind(state)) {
      s.card = state;
    } else {
      s.word = state;
    }
  }
  apply_pet_window_state();
}

PetView pill_state_label(const PetState& state, std::uint32_t size, bool top_fixed, bool leading_fixed) {
  PetView v;
  v.side = static_cast<std::int32_t>(std::min<std::uint32_t>(size, INT32_MAX));
  v.top_fixed = top_fixed;
  v.leading_fixed = leading_fixed;
  v.card = state.card;
  v.asset = "idle";
  v.state = "Ready";
  if (state.word) {
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, PillListening>) {
            const bool starting = body.label.starts_with("Starting");
            v.asset = "listening";
            v.state = starting ? "Starting microphone" : "Listening";
            v.listening = !starting;
            v.active = true;
            v.animate = true;
          } else if constexpr (std::is_same_v<T, PillWords>) {
            v.asset = "listening";
            v.state = "Listening";
            v.words = body.text;
            v.listening = v.active = v.animate = true;
          } else if constexpr (std::is_same_v<T, PillHandsFree>) {
            v.asset = "listening";
            v.state = "Listening";
            v.words = body.words;
            v.listening = v.active = v.animate = true;
          } else if constexpr (std::is_same_v<T, PillChip>) {
            v.asset = body.listening ? "listening" : "working";
            v.state = body.listening ? "Listening" : "Processing";
            v.listening = body.listening;
            v.active = v.animate = true;
          } else if constexpr (std::is_same_v<T, PillWorking>) {
            const bool typing = body.word == "Typing";
            v.asset = "working";
            v.state = typing ? "Typing" : "Processing";
            v.bubble = body.word;
            v.active = v.animate = true;
          } else if constexpr (std::is_same_v<T, PillInserted>) {
            v.asset = "done";
            v.state = "Done";
          } else if constexpr (std::is_same_v<T, PillNotice>) {
            v.asset = body.problem ? "problem" : "done";
            v.state = body.problem ? "Try again" : "Done";
            v.note = body.title;
          }
        },
        state.word->state);
  }
  if (state.card && std::holds_alternative<Card>(state.card->state)) v.state = "Action needed";
  return v;
}

PetView current_pet_view(std::uint32_t size) {
  std::lock_guard lock(pet().mu);
  return pill_state_label(pet().state, size, pet().top_fixed, pet().leading_fixed);
}

void apply_pet_view(shell::App& app, const PetView& view) {
  if (!app.window(kPetWindowLabel)) {
    shell::WindowConfig config;
    config.label = std::string(kPetWindowLabel);
    config.url = "index.html#/pet";
    config.title = "Zuvo";
    config.width = view.side;
    config.height = view.side;
    config.visible = false;
    config.focus = false;
    config.decorations = false;
    config.transparent = true;
    config.always_on_top = true;
    config.skip_taskbar = true;
    config.resizable = false;
    if (auto made = app.create_window(config); !made && made.error().code != "window_exists") {
      platform::stage_log_write("pet window", "open failed: " + made.error().code);
      return;
    }
  }
  if (auto shown = app.show(kPetWindowLabel); !shown) {
    platform::stage_log_write("pet window", "show failed: " + shown.error().code);
  }
  auto payload = nlohmann::json::parse(base::codec::write_json(view));
  (void)app.emit_to(kPetWindowLabel, std::string(kPetEvent), std::move(payload));
}

}  // namespace zuvo::hub::dictation
