#pragma once
// The failure of the capture writer and of the WAV export: a code text and, when the operating
// system reported the failure, its error number. Pure values.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include "base/error.h"

namespace zuvo::core::meetings::recording::journal {

struct CaptureError {
  std::string code;                     // "capture_io_failed", "invalid_pcm_chunk", ...
  std::optional<std::int32_t> os_error;  // only for operating-system failures

  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

template <class T>
using CaptureResult = std::expected<T, CaptureError>;

inline std::unexpected<CaptureError> capture_fail(std::string code) {
  return std::unexpected(CaptureError{std::move(code), std::nullopt});
}

// "capture_io_failed" carrying the system's error number (none when `failure` holds no number).
inline CaptureError capture_write_error(std::error_code failure) {
  CaptureError error{"capture_io_failed", std::nullopt};
  if (failure) error.os_error = failure.value();
  return error;
}
// The export's name for the same conversion.
inline CaptureError capture_io_error(std::error_code failure) { return capture_write_error(failure); }
// The same for a reader failure passed on by a writer (no error number).
inline CaptureError capture_error_of(const base::Error& error) { return CaptureError{error.code, std::nullopt}; }

}  // namespace zuvo::core::meetings::recording::journal
