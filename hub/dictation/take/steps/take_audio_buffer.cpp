#include "hub/dictation/take/steps/take_audio_buffer.h"

#include <utility>

namespace zuvo::hub::dictation::take {

TakeAudioBuffer::TakeAudioBuffer(std::shared_ptr<desktop::dictation_socket::CaptureBuffer> capture)
    : capture_(std::move(capture)) {}

bool TakeAudioBuffer::append(std::span<const std::int16_t> samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) {
    const auto word = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
  }
  std::lock_guard lock(mu_);
  if (capture_->byte_length() + bytes.size() > kTakeAudioMaxBytes) {
    full_ = true;
    return false;
  }
  return capture_->write(bytes);
}

bool TakeAudioBuffer::limit_reached() const {
  std::lock_guard lock(mu_);
  return full_ || capture_->byte_length() > kTakeAudioLimitBytes;
}

std::uint64_t TakeAudioBuffer::seconds() const {
  std::lock_guard lock(mu_);
  return capture_->byte_length() / kTakeAudioBytesPerSecond;
}

std::shared_ptr<TakeAudioBuffer> take_audio_buffer_new() {
  return std::make_shared<TakeAudioBuffer>(desktop::dictation_socket::new_shared_capture());
}

std::optional<std::string> time_left_label(std::uint64_t seconds) {
  if (seconds < 540 || seconds >= 600) return std::nullopt;
  if (seconds < 570) return "1 minute left";
  return std::to_string(600 - seconds) + " s left";
}

}  // namespace zuvo::hub::dictation::take
