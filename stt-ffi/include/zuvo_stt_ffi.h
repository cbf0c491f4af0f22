#ifndef ZUVO_STT_FFI_H
#define ZUVO_STT_FFI_H
/* The speech library's C interface. Every answer text is a NUL-terminated
 * UTF-8 JSON text allocated by the library; hand it back exactly once to
 * zuvo_stt_string_free. */

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_STT_EXPORT __attribute__((visibility("default")))

/* Releases an answer text; a null pointer does nothing. */
ZUVO_STT_EXPORT void zuvo_stt_string_free(char* text);

/* The library's version text, owned by the library while it stays loaded. */
ZUVO_STT_EXPORT const char* zuvo_stt_version(void);

/* The default models folder of an application name, created when missing:
 * {"dir": path}. */
ZUVO_STT_EXPORT char* zuvo_stt_model_dir(const char* app_name);

/* The speaker capability is not in this build: each of these answers the
 * FeatureDisabled error whatever is passed. */
ZUVO_STT_EXPORT char* zuvo_stt_diarize(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_embed(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_enroll(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_identify(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_remove_speaker(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_speakers_forget_all(const char* request_json);
ZUVO_STT_EXPORT char* zuvo_stt_speakers_unload(const char* request_json);

/* The error hook bzip2 requires of its host; ends the process. */
ZUVO_STT_EXPORT void bz_internal_error(int error_code);

#ifdef __cplusplus
}
#endif

#endif
