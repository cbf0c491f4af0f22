#include "hub/lib/process_entry.h"

#include <cstdlib>

#include "hub/dictation/local_speech/speech_worker.h"
#include "hub/lib/localization_check.h"
#include "hub/lib/run.h"
#include "hub/platform/update/quit_install.h"
#include "hub/platform/update/update_framework.h"

namespace zuvo::hub {
namespace {

std::vector<std::string>& argument_store() {
  static std::vector<std::string> args;
  return args;
}

bool first_argument_is(std::span<const std::string> args, std::string_view wanted) {
  return args.size() > 1 && args[1] == wanted;
}

}  // namespace

StartRoad choose_start_road(std::span<const std::string> args) {
  if (first_argument_is(args, kVerifyLocalizationArgument)) return StartRoad::verify_localization;
  if (first_argument_is(args, kSpeechWorkerArgument)) return StartRoad::speech_worker;
  return StartRoad::normal;
}

std::span<const std::string> process_arguments() { return argument_store(); }

int program_main(int argc, char** argv) {
  argument_store().assign(argv, argv + argc);
  hub_main();
  return 0;
}

void hub_main() {
  const auto args = process_arguments();
  switch (choose_start_road(args)) {
    case StartRoad::verify_localization:
      std::exit(verify_localization_and_exit() ? 0 : 1);
    case StartRoad::speech_worker:
      dictation::run_speech_worker_and_exit();
    case StartRoad::normal:
      break;
  }
  platform::run_update_framework_startup();
  if (platform::after_quit_install_step(args)) run();
}

}  // namespace zuvo::hub
