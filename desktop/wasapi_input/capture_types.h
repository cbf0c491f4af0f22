#pragma once
// Values shared by the whole microphone capture subsystem: the capture refusal with its text form,
// the per-capture control that wakes a capture thread, the endpoint choice, the device's mix format
// and the format a segment's normaliser is built for.

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::wasapi_input {

// The refusal value of every capture operation. `step` is always a string literal (static text).
struct CaptureError {
  enum class Kind : std::uint8_t { Os, Invalid, Busy, Closed, UnconfirmedTimeout, AdmissionClosed };

  Kind kind = Kind::Closed;
  std::uint32_t code = 0;      // Os only: the platform code; 0 when a call gave no object
  std::string_view step;       // Os and Invalid only

  static CaptureError os(std::string_view step, std::uint32_t code) { return {Kind::Os, code, step}; }
  static CaptureError invalid(std::string_view step) { return {Kind::Invalid, 0, step}; }
  static CaptureError busy() { return {Kind::Busy, 0, {}}; }
  static CaptureError closed() { return {Kind::Closed, 0, {}}; }
  static CaptureError unconfirmed_timeout() { return {Kind::UnconfirmedTimeout, 0, {}}; }
  static CaptureError admission_closed() { return {Kind::AdmissionClosed, 0, {}}; }

  // "wasapi_start (0x88890004)", "wasapi_invalid_mix_format", "wasapi_busy", "wasapi_closed", ...
  std::string text() const;

  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

template <class T>
using CaptureResult = std::expected<T, CaptureError>;
using CaptureStatus = std::expected<void, CaptureError>;

// One per capture, shared by the capture owner and the capture layer. Lets any thread wake the
// capture thread; a failed wake becomes the standing refusal that the capture thread's next wait
// answers with. Thread-safe; lock order: wake lock, then refusal lock.
class CaptureControl {
 public:
  using WakeFunction = std::function<CaptureStatus()>;

  // Replaces (and drops) an earlier wake function.
  void install_wake(WakeFunction wake);
  // Calls the installed wake function, if any, keeping its refusal as the standing refusal.
  void wake();
  // Removes the wake function, then clears the standing refusal.
  void clear_wake();
  // A copy; the refusal stays.
  std::optional<CaptureError> standing_refusal() const;

 private:
  std::mutex wake_mu_;
  WakeFunction wake_;
  mutable std::mutex refusal_mu_;
  std::optional<CaptureError> refusal_;
};

// The argument of `prepare`: which endpoint, and optionally the one channel to keep.
struct CaptureSelection {
  std::optional<std::string> endpoint_id;  // UTF-8; absent: the default capture endpoint
  std::optional<std::uint16_t> channel;    // absent: all channels

  friend bool operator==(const CaptureSelection&, const CaptureSelection&) = default;
};

enum class SampleKind : std::uint8_t { u8 = 0, i16 = 1, i24 = 2, i32 = 3, f32 = 4, f64 = 5 };

std::uint16_t bytes_per_sample(SampleKind kind);  // 1, 2, 3, 4, 4, 8
std::uint16_t container_bits(SampleKind kind);    // 8, 16, 24, 32, 32, 64
std::string_view sample_kind_name(SampleKind kind);  // "u8", "i16", ...

// The device's shared-mode mix format.
struct MixFormat {
  std::uint32_t sample_rate = 0;   // 8000..384000
  std::uint32_t channel_mask = 0;  // extensible formats only, else 0
  std::uint16_t channels = 0;      // 1..64
  std::uint16_t valid_bits = 0;    // 1..container bits; exactly 32 for f32, 64 for f64
  std::uint16_t block_align = 0;   // channels * bytes_per_sample(sample_kind)
  SampleKind sample_kind = SampleKind::i16;

  friend bool operator==(const MixFormat&, const MixFormat&) = default;
};

// What a segment's normaliser and resampler are built for.
struct NormalizerFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleKind sample_kind = SampleKind::i16;

  friend bool operator==(const NormalizerFormat&, const NormalizerFormat&) = default;
};

// Enforces the MixFormat rules; fails with Invalid "mix_format".
CaptureResult<NormalizerFormat> check_mix_format(const MixFormat& format);

}  // namespace zuvo::desktop::wasapi_input
