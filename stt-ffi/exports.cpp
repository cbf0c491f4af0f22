#include "zuvo_stt_ffi.h"

#include <cstdlib>

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "stt-ffi/envelope.h"
#include "stt-ffi/model_folder.h"

namespace {

using zuvo::stt_ffi::guard_export;
using zuvo::stt_ffi::stt_error_envelope;

char* speakers_disabled(const char*) {
  return guard_export([] {
    return stt_error_envelope(
        "FeatureDisabled",
        "speaker diarization and identification need the `speakers` build feature, "
        "which this build does not contain");
  });
}

}  // namespace

extern "C" {

void zuvo_stt_string_free(char* text) { std::free(text); }

const char* zuvo_stt_version(void) { return "0.1.0+spec2"; }

char* zuvo_stt_diarize(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_embed(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_enroll(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_identify(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_remove_speaker(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_speakers_forget_all(const char* request) { return speakers_disabled(request); }
char* zuvo_stt_speakers_unload(const char* request) { return speakers_disabled(request); }

char* zuvo_stt_model_dir(const char* app_name) {
  using namespace zuvo::stt_ffi;
  return guard_export([&]() -> char* {
    auto name = read_text_argument(app_name);
    if (auto* answer = std::get_if<char*>(&name)) return *answer;
    const auto dir = default_models_folder(std::get<std::string_view>(name));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return stt_error_envelope("Io", ec.message());
    return stt_ok_envelope(Json{{"dir", dir.string()}});
  });
}

// bzip2 found a broken invariant inside itself; nothing it produced can be trusted.
void bz_internal_error(int) { std::abort(); }

}  // extern "C"
