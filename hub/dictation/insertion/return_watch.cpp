#include "hub/dictation/insertion/return_watch.h"

#include <fmt/format.h>

#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/synthetic_keys.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using std::chrono::milliseconds;

Instant now() { return std::chrono::steady_clock::now(); }

std::int64_t ms_since(const std::optional<Instant>& at) {
  if (!at) return 0;
  return std::chrono::duration_cast<milliseconds>(now() - *at).count();
}

void log_paste(std::string_view detail) { platform::stage_log_write("paste", detail); }

}  // namespace

void press_return(InsertionServices& services, ReturnWatch& watch, std::string_view reason) {
  watch.closed = true;
  const std::int64_t ms = ms_since(watch.armed_at);
  std::string result;
  if (services.desktop.foreground.foreground_window() != watch.window) {
    result = "not pressed: the app with the cursor changed";
  } else {
    services.counters.synthetic_input.fetch_add(1);
    const KeyEvent keys[] = {{os::vk::kReturn, false, false}, {os::vk::kReturn, true, false}};
    if (send_key_inputs(services.desktop.keyboard, keys) == 2) {
      result = fmt::format("pressed {}, {} ms after the keys", reason, ms);
    } else {
      result = "not pressed: Windows did not take the key";
    }
  }
  log_paste(fmt::format("take=g{} return {}", watch.take, result));
}

std::uint64_t arm_return_watch(InsertionServices& services, std::uint64_t take, os::WindowId window,
                               std::shared_ptr<LandingWatch> landing) {
  {
    ReturnWatch& watch = services.return_watch;
    std::lock_guard lock(watch.mutex);
    if (watch.armed_at && !watch.closed) {
      const std::uint8_t decision = watch.landing ? watch.landing->read_decision() : kUndecided;
      if (watch.thread_started && decision == kInField && watch.text_box_flag == 0 &&
          ms_since(watch.armed_at) >= 50) {
        press_return(services, watch, "before the next paste");
      } else {
        if (watch.thread_started) {
          log_paste(fmt::format("take=g{} return not pressed: landing is unresolved or did not permit submit",
                                watch.take));
        }
        watch.closed = true;
      }
    }
    watch.armed_at = now();
    watch.landing = std::move(landing);
    watch.take = take;
    watch.window = window;
    watch.thread_started = false;
    watch.closed = false;
    watch.text_box_flag = 2;
  }
  services.landing_signal.wake_all();
  return services.counters.synthetic_input.fetch_add(1) + 1;
}

void run_return_thread(InsertionServices& services, std::uint64_t take, std::stop_token stop) {
  ReturnWatch& watch = services.return_watch;
  os::WindowId window = os::kNoWindow;
  std::shared_ptr<LandingWatch> landing;
  {
    std::lock_guard lock(watch.mutex);
    if (watch.take != take || watch.closed || !watch.landing) return;
    window = watch.window;
    landing = watch.landing;
  }
  const bool no_text_box = focus_lacks_text_box(services, window);
  {
    std::lock_guard lock(watch.mutex);
    if (watch.take != take || watch.closed) return;
    watch.text_box_flag = no_text_box ? 1 : 0;
  }
  while (!stop.stop_requested()) {
    const std::uint64_t turn = services.landing_signal.turn();
    {
      std::lock_guard lock(watch.mutex);
      if (watch.take != take || watch.closed) return;
      std::uint8_t decision = kUndecided;
      Instant deadline{};
      {
        std::lock_guard landing_lock(landing->mutex);
        decision = landing->decision;
        deadline = landing->deadline;
      }
      if (decision == kUndecided) {
        if (now() > deadline + milliseconds(100)) {
          watch.closed = true;
          return;
        }
      } else if (decision != kInField || watch.text_box_flag == 1) {
        watch.closed = true;
        const std::string_view why = decision == kUnread   ? "the app never read the words"
                                     : decision == kMissed ? "the field did not take the words"
                                                           : "no text box has the focus";
        log_paste(fmt::format("take=g{} return not pressed: {}", take, why));
        return;
      } else if (ms_since(watch.armed_at) >= 50) {
        press_return(services, watch, "after landing resolved");
        return;
      }
    }
    services.landing_signal.wait(turn, milliseconds(25));
  }
}

}  // namespace zuvo::hub::dictation::insertion
