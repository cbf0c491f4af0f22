#pragma once
// The hub executable's one entry, which chooses among its roads: the
// localisation check, the speech-worker child, and the normal start.

#include <span>
#include <string>
#include <vector>

namespace zuvo::hub {

enum class StartRoad { verify_localization, speech_worker, normal };

inline constexpr std::string_view kVerifyLocalizationArgument = "--verify-localization";
inline constexpr std::string_view kSpeechWorkerArgument = "--zuvo-stt-worker";

// Only the first argument after the program name decides, compared byte for byte.
StartRoad choose_start_road(std::span<const std::string> args);

// The process arguments as the system gave them, program name first; set by
// program_main before anything else runs.
std::span<const std::string> process_arguments();

// C-style entry: keeps the arguments, runs hub_main, and answers the exit code
// of the road that returned (0 when hub_main returns).
int program_main(int argc, char** argv);

// Runs the chosen road; every road but the normal start ends the process itself.
void hub_main();

}  // namespace zuvo::hub
