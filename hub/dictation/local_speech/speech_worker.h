#pragma once

namespace zuvo::hub::dictation {

// The speech-worker child mode of the hub's own executable: prepares the
// worker side and runs the worker loop on standard input and output, then ends
// the process with exit code 1 (also when preparation fails). Never returns.
[[noreturn]] void run_speech_worker_and_exit();

}  // namespace zuvo::hub::dictation
