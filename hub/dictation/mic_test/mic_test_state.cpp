#include "hub/dictation/mic_test/mic_test_state.h"

#include <atomic>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {
namespace {

struct State {
  std::mutex mu;
  MicrophoneTest test;
  std::atomic<bool> may_run{false};
};

State& state() {
  static State s;
  return s;
}

}  // namespace

LockedMicrophoneTest::~LockedMicrophoneTest() {
  state().may_run.store(test_->recording());
}

LockedMicrophoneTest lock_microphone_test() {
  return LockedMicrophoneTest(std::unique_lock(state().mu), &state().test);
}

bool mic_test_may_be_running() { return state().may_run.load(); }

bool mic_test_stop_if_running() {
  auto test = lock_microphone_test();
  return test->stop_test();
}

nlohmann::json microphone_status_snapshot() {
  MicTestView view;
  {
    auto test = lock_microphone_test();
    view = test->view();
  }
  return mic_test_view_value(view);
}

base::Status send_mic_test_view(shell::App& app) {
  return app.emit(std::string(kMicTestEvent), microphone_status_snapshot());
}

}  // namespace zuvo::hub::dictation
