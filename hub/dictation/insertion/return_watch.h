#pragma once
// The Return watch: a take that asked for Return after its text presses it
// only once its landing is confirmed, and a pending Return is settled before
// the next paste. One process-wide record behind its own lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>

#include "hub/dictation/insertion/landing_watch.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

struct ReturnWatch {
  std::mutex mutex;  // guards the fields below
  std::optional<Instant> armed_at{};
  std::shared_ptr<LandingWatch> landing{};
  std::uint64_t take = 0;
  os::WindowId window = os::kNoWindow;
  bool thread_started = false;
  bool closed = false;
  std::uint8_t text_box_flag = 2;  // 2 armed, 1 no text box has the focus, 0 a text box has it
};

// At every insertion, before its keys: settles the previous watch (pressing
// its Return "before the next paste" when it may), re-arms for this take and
// answers the new synthetic input counter.
std::uint64_t arm_return_watch(InsertionServices& services, std::uint64_t take, os::WindowId window,
                               std::shared_ptr<LandingWatch> landing);

// Closes the watch and presses Return when its window is still in front;
// logs the result. Requires the Return watch's lock held.
void press_return(InsertionServices& services, ReturnWatch& watch, std::string_view reason);

// The body of "zuvo-dictation-return" for one take.
void run_return_thread(InsertionServices& services, std::uint64_t take, std::stop_token stop);

}  // namespace zuvo::hub::dictation::insertion
