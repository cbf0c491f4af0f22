#ifndef ZUVO_STT_FFI_H
#define ZUVO_STT_FFI_H
/* The speech library's C interface. Every answer text is a NUL-terminated
 * UTF-8 JSON text allocated by the library; hand it back exactly once to
 * zuvo_stt_string_free. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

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

/* ---- Engine handles, batch transcription and audio utilities ----
 * Audio is signed 16-bit PCM, one channel. Exports that create something write it through
 * their out-pointers and return NULL on success, an answer text on failure. */
typedef struct ZuvoSttEngine ZuvoSttEngine;

/* Creates an engine from JSON options ({"engineId": "transcribe.cpp", "modelDir": ...}); no
 * model is loaded yet. */
ZUVO_STT_EXPORT char* zuvo_stt_engine_create(const char* options_json, ZuvoSttEngine** out_engine);
/* Frees the handle; NULL does nothing. No other call may run on it meanwhile or later. */
ZUVO_STT_EXPORT void zuvo_stt_engine_destroy(ZuvoSttEngine* engine);
/* Whether a model is loaded; false for NULL. Never waits for a load or a transcription. */
ZUVO_STT_EXPORT bool zuvo_stt_engine_is_ready(ZuvoSttEngine* engine);
/* Loads the model folder of that id from the models folder: the load report or true. */
ZUVO_STT_EXPORT char* zuvo_stt_engine_load(ZuvoSttEngine* engine, const char* model_id);
/* Drops the loaded model, if any: true. */
ZUVO_STT_EXPORT char* zuvo_stt_engine_unload(ZuvoSttEngine* engine);
/* Transcribes 16 kHz samples with the loaded model; the samples are read during the call only. */
ZUVO_STT_EXPORT char* zuvo_stt_transcribe(ZuvoSttEngine* engine, const int16_t* samples,
                                          size_t count, const char* request_json);
/* {"hasSpeech": bool} by energy. */
ZUVO_STT_EXPORT char* zuvo_stt_has_speech(const int16_t* samples, size_t count,
                                          uint32_t sample_rate);
/* A new buffer at 16 kHz with a normalised level; free it with zuvo_stt_samples_free. */
ZUVO_STT_EXPORT char* zuvo_stt_preprocess(const int16_t* samples, size_t count,
                                          uint32_t sample_rate, int16_t** out_samples,
                                          size_t* out_count);
/* A new buffer with quiet audio raised by at most 18 dB; free it with zuvo_stt_samples_free. */
ZUVO_STT_EXPORT char* zuvo_stt_agc(const int16_t* samples, size_t count, uint32_t sample_rate,
                                   int16_t** out_samples, size_t* out_count);
/* Gives back a buffer of zuvo_stt_preprocess or zuvo_stt_agc; NULL and unknown addresses are
 * ignored. */
ZUVO_STT_EXPORT void zuvo_stt_samples_free(int16_t* samples);
/* Voice activity detection is not in this build: always the FeatureDisabled error. */
ZUVO_STT_EXPORT char* zuvo_stt_vad(const char* request_json);

/* ---- Models: install, installed state and the built-in mirror manifest ----
 * Install calls block until the install has ended (minutes for a large model). Requests are
 * JSON objects: modelId, platform, engineId, destDir (default: the "zuvo" models folder),
 * acceptedLicenses, manifest (default: the built-in one); srcDir; auxId. */
typedef void (*ZuvoSttProgressCallback)(uint64_t bytes_done, uint64_t bytes_total, void* user);

/* Downloads and installs a model: {"files", "installedPath", "sha256"}. The callback (may be
 * NULL) runs on the calling thread; its counts restart with every file. */
ZUVO_STT_EXPORT char* zuvo_stt_download(const char* request_json, ZuvoSttProgressCallback progress,
                                        void* user);
/* Installs a model from files already downloaded into srcDir; answers as zuvo_stt_download. */
ZUVO_STT_EXPORT char* zuvo_stt_install_from_blob_dir(const char* request_json);
/* Downloads an auxiliary component into destDir/auxiliary: {"installedPath"}. */
ZUVO_STT_EXPORT char* zuvo_stt_download_aux(const char* request_json,
                                            ZuvoSttProgressCallback progress, void* user);
/* Every registry model with its state in the models folder `dir`:
 * [{"installed", "modelId", "path"}]. */
ZUVO_STT_EXPORT char* zuvo_stt_installed_models(const char* dir);
/* The built-in mirror manifest document. */
ZUVO_STT_EXPORT char* zuvo_stt_mirror_manifest(void);

/* The error hook bzip2 requires of its host; ends the process. */
ZUVO_STT_EXPORT void bz_internal_error(int error_code);

#ifdef __cplusplus
}
#endif

#endif
