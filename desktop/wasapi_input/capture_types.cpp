#include "desktop/wasapi_input/capture_types.h"

#include <fmt/format.h>

#include <utility>

namespace zuvo::desktop::wasapi_input {

std::string CaptureError::text() const {
  switch (kind) {
    case Kind::Os:
      return fmt::format("wasapi_{} (0x{:08x})", step, code);
    case Kind::Invalid:
      return fmt::format("wasapi_invalid_{}", step);
    case Kind::Busy:
      return "wasapi_busy";
    case Kind::Closed:
      return "wasapi_closed";
    case Kind::UnconfirmedTimeout:
      return "wasapi_unconfirmed_timeout";
    case Kind::AdmissionClosed:
      return "wasapi_admission_closed";
  }
  return "wasapi_closed";
}

void CaptureControl::install_wake(WakeFunction wake) {
  WakeFunction earlier;
  std::lock_guard lock(wake_mu_);
  earlier = std::exchange(wake_, std::move(wake));
}

void CaptureControl::wake() {
  std::lock_guard lock(wake_mu_);
  if (!wake_) return;
  if (auto result = wake_(); !result) {
    std::lock_guard refusal(refusal_mu_);
    refusal_ = result.error();
  }
}

void CaptureControl::clear_wake() {
  {
    std::lock_guard lock(wake_mu_);
    wake_ = nullptr;
  }
  std::lock_guard refusal(refusal_mu_);
  refusal_.reset();
}

std::optional<CaptureError> CaptureControl::standing_refusal() const {
  std::lock_guard refusal(refusal_mu_);
  return refusal_;
}

std::uint16_t bytes_per_sample(SampleKind kind) {
  switch (kind) {
    case SampleKind::u8: return 1;
    case SampleKind::i16: return 2;
    case SampleKind::i24: return 3;
    case SampleKind::i32: return 4;
    case SampleKind::f32: return 4;
    case SampleKind::f64: return 8;
  }
  return 0;
}

std::uint16_t container_bits(SampleKind kind) {
  return static_cast<std::uint16_t>(bytes_per_sample(kind) * 8);
}

std::string_view sample_kind_name(SampleKind kind) {
  switch (kind) {
    case SampleKind::u8: return "u8";
    case SampleKind::i16: return "i16";
    case SampleKind::i24: return "i24";
    case SampleKind::i32: return "i32";
    case SampleKind::f32: return "f32";
    case SampleKind::f64: return "f64";
  }
  return "unknown";
}

CaptureResult<NormalizerFormat> check_mix_format(const MixFormat& f) {
  const auto bytes = bytes_per_sample(f.sample_kind);
  const bool rate_ok = f.sample_rate >= 8000 && f.sample_rate <= 384000;
  const bool channels_ok = f.channels >= 1 && f.channels <= 64;
  const bool align_ok = bytes != 0 && f.block_align == f.channels * bytes;
  const bool bits_ok = f.valid_bits >= 1 && f.valid_bits <= container_bits(f.sample_kind);
  const bool float_ok = (f.sample_kind != SampleKind::f32 || f.valid_bits == 32) &&
                        (f.sample_kind != SampleKind::f64 || f.valid_bits == 64);
  if (!(rate_ok && channels_ok && align_ok && bits_ok && float_ok)) {
    return std::unexpected(CaptureError::invalid("mix_format"));
  }
  return NormalizerFormat{f.sample_rate, f.channels, f.sample_kind};
}

}  // namespace zuvo::desktop::wasapi_input
