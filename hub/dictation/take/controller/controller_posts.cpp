#include "hub/dictation/take/controller/controller_posts.h"

namespace zuvo::hub::dictation::take {
namespace {

bool post(ControllerMessage message) {
  const auto state = shortcut_state();
  return state && state->post(std::move(message));
}

}  // namespace

bool post_pill_finish() { return post(msg::PillFinish{}); }
bool post_pill_cancel() { return post(msg::PillCancel{}); }
bool post_dictation_cancel() { return post(msg::CancelDictation{}); }

os::Subscription watch_session_notices(os::SessionNotices& notices, std::shared_ptr<ShortcutState> state,
                                       const GestureClock& clock, bool reclaim,
                                       std::function<std::vector<std::uint32_t>()> held) {
  return notices.subscribe([state = std::move(state), &clock, reclaim, held = std::move(held)](os::SessionNotice n) {
    state->post(msg::SessionEvent{static_cast<std::uint8_t>(n), reclaim, clock.now_ms(),
                                  held ? held() : std::vector<std::uint32_t>{}});
  });
}

}  // namespace zuvo::hub::dictation::take
