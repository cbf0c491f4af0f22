#include "hub/dictation/local_speech/speech_worker.h"

#include <cstdio>
#include <cstdlib>

#include "hub/dictation/local_speech/stt_function_table.h"
#include "hub/dictation/local_speech/stt_worker_loop.h"
#include "os/process/process_facts.h"

namespace zuvo::hub::dictation {

void run_speech_worker_and_exit() {
  {
    using namespace local_speech;
    // Standard error is the hub's window on a worker that could not start: its last lines go
    // into the "worker stopped" message.
    const auto program = os::own_executable_path();
    auto functions = load_stt_library(stt_engine_dir_candidates(program ? program->parent_path() : "."));
    if (!functions) {
      std::fprintf(stderr, "%s\n", functions.error().message.c_str());
    } else if (auto ended = stt_worker_loop(*functions, stt_worker_config_from_environment(), stdin, stdout); !ended) {
      std::fprintf(stderr, "%s\n", ended.error().message.c_str());
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace zuvo::hub::dictation
