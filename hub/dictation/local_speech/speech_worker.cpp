#include "hub/dictation/local_speech/speech_worker.h"

#include <cstdio>
#include <cstdlib>

namespace zuvo::hub::dictation {

void run_speech_worker_and_exit() {
  // This build has no on-device speech engine yet, so preparing the worker
  // fails and the parent sees the worker end as it would for a missing engine.
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace zuvo::hub::dictation
