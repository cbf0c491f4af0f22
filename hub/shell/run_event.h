#pragma once
// Run events the event loop hands to App::run's callback, on the main thread.

#include <optional>

namespace zuvo::hub::shell {

enum class RunEventKind {
  ready,           // the loop runs; setup has finished
  exit_requested,  // code present: App::exit; absent: the last window went away
  exit,            // the last event; the loop ends after it
};

struct RunEvent {
  RunEventKind kind = RunEventKind::ready;
  std::optional<int> code;

  // exit_requested only: the loop keeps running.
  void prevent_exit() { exit_prevented_ = true; }
  bool exit_prevented() const { return exit_prevented_; }

 private:
  bool exit_prevented_ = false;
};

}  // namespace zuvo::hub::shell
