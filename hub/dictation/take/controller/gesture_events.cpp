#include "hub/dictation/take/controller/gesture_events.h"

#include <algorithm>
#include <deque>

#include <fmt/format.h>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {

void ClosedTakeSet::insert(TakeId take) {
  std::lock_guard lock(mu_);
  ids_.insert(take);
}

bool ClosedTakeSet::remove(TakeId take) {
  std::lock_guard lock(mu_);
  return ids_.erase(take) != 0;
}

bool ClosedTakeSet::contains(TakeId take) const {
  std::lock_guard lock(mu_);
  return ids_.contains(take);
}

void LiveTakeList::update(TakeId take, bool append) {
  std::lock_guard lock(mu_);
  std::erase(ids_, take);
  if (append) ids_.push_back(take);
  std::lock_guard watcher_lock(watcher_mu_);
  if (watcher_) watcher_(!ids_.empty());
}

std::vector<TakeId> LiveTakeList::ids() const {
  std::lock_guard lock(mu_);
  return ids_;
}

void LiveTakeList::set_watcher(std::function<void(bool)> watcher) {
  std::lock_guard lock(watcher_mu_);
  watcher_ = std::move(watcher);
}

GestureRecords& gesture_records() {
  static GestureRecords records;
  return records;
}

namespace {

constexpr std::string_view kStage = "local-mic take";

void open_take(GestureMachine& machine, TakeOpener& opener, TakeId take, bool ask, double now,
               std::deque<GestureEvent>& queue, GestureContext& cx) {
  (void)machine;
  cx.services.send_media_notice(0, take);
  cx.records.live.update(take, true);
  if (ask) cx.ask.register_take(take);
  cx.services.microphone_opening(ask);
  if (!ask) {
    cx.services.start_screen_context(take);
    cx.services.publish_pill(take, PillState{PillListening{"Starting"}});
  }
  auto opened = opener.open_take_microphone(take);
  if (opened) {
    platform::stage_log_write(kStage, fmt::format("take=g{} opened{}, microphone starting", take,
                                                  ask ? " for ask zuvo" : ""));
    if (ask) cx.ask.take_opened(take);
    return;
  }
  platform::stage_log_write(kStage, fmt::format("take=g{} could not open the microphone: {}", take, opened.error()));
  if (ask) {
    cx.ask.finish(take, AskOutcome{"not_started", "Zuvo couldn't start listening. Try again."});
  } else {
    cx.services.publish_pill(take, cx.services.microphone_error_notice(opened.error()));
  }
  queue.push_back(GestureEvent::reset(now));
  queue.push_back(GestureEvent::take_ended(take, now));
}

}  // namespace

std::vector<GestureAction> apply_gesture_event(GestureMachine& machine, TakeOpener& opener, const GestureEvent& event,
                                               double now, GestureContext& cx) {
  std::vector<GestureAction> result;
  std::deque<GestureEvent> queue{event};
  while (!queue.empty()) {
    const GestureEvent e = queue.front();
    queue.pop_front();
    if (e.kind == GestureEventKind::take_ended) {
      if (cx.records.closed.remove(e.take)) cx.services.play_take_cue(e.take, 2, false);
      cx.services.send_media_notice(1, e.take);
      cx.records.live.update(e.take, false);
    }
    for (const GestureAction& action : gesture_step(machine, e)) {
      switch (action.kind) {
        case GestureActionKind::open:
          open_take(machine, opener, action.take, action.binding.ask, now, queue, cx);
          break;
        case GestureActionKind::close: {
          const bool finishing = opener.close_take_microphone(action.take, action);
          platform::stage_log_write(kStage, fmt::format("take=g{} closed", action.take));
          cx.records.closed.insert(action.take);
          if (!finishing) queue.push_back(GestureEvent::take_ended(action.take, now));
          break;
        }
        case GestureActionKind::ready_cue:
          cx.services.play_take_cue(action.take, 1, true);
          break;
        default:
          break;
      }
      result.push_back(action);
    }
  }
  if (event.kind == GestureEventKind::reset) {
    cx.records.last_stop_time.store(now);
  } else {
    for (const auto& a : result) {
      if (a.kind == GestureActionKind::close && !cx.ask.is_ask_take(a.take)) {
        cx.records.last_stop_time.store(now);
        break;
      }
    }
  }
  return result;
}

}  // namespace zuvo::hub::dictation::take
