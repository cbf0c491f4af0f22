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

#ifdef __cplusplus
}
#endif

#endif
