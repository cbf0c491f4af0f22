#include "zuvo_stt_ffi.h"

#include <cstdlib>

extern "C" {

void zuvo_stt_string_free(char* text) { std::free(text); }

const char* zuvo_stt_version(void) { return "0.1.0+spec2"; }

}  // extern "C"
