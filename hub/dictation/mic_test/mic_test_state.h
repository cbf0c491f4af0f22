#pragma once
// The process-wide microphone test record behind its one lock, and what other areas ask of it:
// a dictation take stops a running test before it opens the microphone, and the settings page
// reads and sends the test's view. Thread-safe; no listener or event is called under the lock.

#include <mutex>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "hub/dictation/mic_test/microphone_test.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation {

// The record with its lock held for the life of the object.
class LockedMicrophoneTest {
 public:
  MicrophoneTest& operator*() { return *test_; }
  MicrophoneTest* operator->() { return test_; }
  ~LockedMicrophoneTest();
  LockedMicrophoneTest(LockedMicrophoneTest&&) = delete;

 private:
  friend LockedMicrophoneTest lock_microphone_test();
  LockedMicrophoneTest(std::unique_lock<std::mutex> lock, MicrophoneTest* test)
      : lock_(std::move(lock)), test_(test) {}
  std::unique_lock<std::mutex> lock_;
  MicrophoneTest* test_;
};

// Takes the record's lock; keep it briefly and call nothing outside while holding it.
LockedMicrophoneTest lock_microphone_test();

// A flag read without the lock: false means no test can be recording. Refreshed whenever a
// LockedMicrophoneTest is released.
bool mic_test_may_be_running();

// Applies stop_test under the lock; true when a test was recording.
bool mic_test_stop_if_running();

// The test's view, the payload of "dictation://mic-test".
nlohmann::json microphone_status_snapshot();

// Sends the current view to every window as "dictation://mic-test".
base::Status send_mic_test_view(shell::App& app);

}  // namespace zuvo::hub::dictation
