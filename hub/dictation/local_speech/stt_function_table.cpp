#include "hub/dictation/local_speech/stt_function_table.h"

#include <cstdlib>

#include <fmt/format.h>

namespace zuvo::hub::dictation::local_speech {
namespace fs = std::filesystem;

namespace {

template <class F>
bool bind(const os::DynamicLibrary& library, const char* name, F& slot) {
  slot = reinterpret_cast<F>(library.symbol(name));
  return slot != nullptr;
}

}  // namespace

base::Result<SttFunctionTable> load_stt_function_table(const fs::path& path) {
  auto library = os::DynamicLibrary::open(path);
  if (!library) {
    const std::string reason = library.error().code == "not_found" ? "absent" : library.error().message;
    return base::fail("stt_library", fmt::format("{} ({})", path.string(), reason));
  }
  SttFunctionTable table;
  const auto& lib = **library;
  const char* missing = nullptr;
  if (!bind(lib, "zuvo_stt_string_free", table.string_free)) missing = "zuvo_stt_string_free";
  else if (!bind(lib, "zuvo_stt_model_dir", table.model_dir)) missing = "zuvo_stt_model_dir";
  else if (!bind(lib, "zuvo_stt_engine_create", table.engine_create)) missing = "zuvo_stt_engine_create";
  else if (!bind(lib, "zuvo_stt_engine_destroy", table.engine_destroy)) missing = "zuvo_stt_engine_destroy";
  else if (!bind(lib, "zuvo_stt_engine_load", table.engine_load)) missing = "zuvo_stt_engine_load";
  else if (!bind(lib, "zuvo_stt_engine_unload", table.engine_unload)) missing = "zuvo_stt_engine_unload";
  else if (!bind(lib, "zuvo_stt_transcribe", table.transcribe)) missing = "zuvo_stt_transcribe";
  if (missing != nullptr) {
    return base::fail("stt_library", fmt::format("{} (missing {})", path.string(), missing));
  }
  table.library = std::move(*library);
  return table;
}

std::vector<fs::path> stt_engine_dir_candidates(const fs::path& program_folder) {
  std::vector<fs::path> out;
  if (const char* dir = std::getenv(kSttEngineDirVariable); dir != nullptr && *dir != '\0') out.emplace_back(dir);
  out.push_back(program_folder);
  return out;
}

base::Result<SttFunctionTable> load_stt_library(const std::vector<fs::path>& folders) {
  std::string tried;
  for (const auto& folder : folders) {
    auto table = load_stt_function_table(folder / kSttLibraryFileName);
    if (table) return table;
    if (!tried.empty()) tried += "; ";
    tried += table.error().message;
  }
  return base::fail("stt_library", "no speech engine: " + tried);
}

}  // namespace zuvo::hub::dictation::local_speech
