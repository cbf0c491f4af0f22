#pragma once
// The speech library loaded at run time and the entry points the speech worker calls, bound by
// name. The table keeps the library loaded; its entry points are valid while it lives. Calls
// through it follow the library's own rules (one call at a time per engine).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "os/dynamic_library/dynamic_library.h"
#include "zuvo_stt_ffi.h"

namespace zuvo::hub::dictation::local_speech {

// The library's declarations give the entry points' types; nothing is linked against it.
struct SttFunctionTable {
  std::unique_ptr<os::DynamicLibrary> library;
  decltype(&zuvo_stt_string_free) string_free = nullptr;
  decltype(&zuvo_stt_model_dir) model_dir = nullptr;
  decltype(&zuvo_stt_engine_create) engine_create = nullptr;
  decltype(&zuvo_stt_engine_destroy) engine_destroy = nullptr;
  decltype(&zuvo_stt_engine_load) engine_load = nullptr;
  decltype(&zuvo_stt_engine_unload) engine_unload = nullptr;
  decltype(&zuvo_stt_transcribe) transcribe = nullptr;
};

inline constexpr const char* kSttLibraryFileName = "libzuvo_stt_ffi.so";
inline constexpr const char* kSttEngineDirVariable = "ZUVO_STT_ENGINE_DIR";

// Loads the library file at `path` and binds every entry point. Fails with "stt_library" and
// "{path} (reason)": the loader's reason, or "missing {entry point}".
base::Result<SttFunctionTable> load_stt_function_table(const std::filesystem::path& path);

// The folders to look in, in order: the folder named by ZUVO_STT_ENGINE_DIR when set and not
// empty, then `program_folder`.
std::vector<std::filesystem::path> stt_engine_dir_candidates(const std::filesystem::path& program_folder);

// The first candidate folder whose library loads. Fails with "stt_library" and "no speech
// engine: " followed by one entry per folder, joined by "; ": "{file} (absent)" or
// "{file} ({reason})".
base::Result<SttFunctionTable> load_stt_library(const std::vector<std::filesystem::path>& folders);

}  // namespace zuvo::hub::dictation::local_speech
