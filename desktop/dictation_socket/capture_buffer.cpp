#include "desktop/dictation_socket/capture_buffer.h"

namespace zuvo::desktop::dictation_socket {

bool CaptureBuffer::write(std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (taken_) return false;
  bytes_.append(bytes);
  return true;
}

void CaptureBuffer::mark_incomplete() {
  std::lock_guard lock(mu_);
  incomplete_ = true;
}

std::size_t CaptureBuffer::byte_length() const {
  std::lock_guard lock(mu_);
  return bytes_.size();
}

std::vector<std::int16_t> CaptureBuffer::samples() const {
  std::lock_guard lock(mu_);
  std::vector<std::int16_t> out(bytes_.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<std::uint8_t>(bytes_[2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes_[2 * i + 1]);
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return out;
}

std::string CaptureBuffer::bytes_from(std::size_t offset, std::size_t max) const {
  std::lock_guard lock(mu_);
  if (offset >= bytes_.size()) return {};
  return bytes_.substr(offset, max);
}

std::optional<std::string> CaptureBuffer::read_window(std::size_t offset, std::size_t length) const {
  std::lock_guard lock(mu_);
  if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
  return bytes_.substr(offset, length);
}

bool CaptureBuffer::taken() const {
  std::lock_guard lock(mu_);
  return taken_;
}

CaptureBuffer::Closed CaptureBuffer::close() {
  std::lock_guard lock(mu_);
  taken_ = true;
  return {bytes_.size(), !incomplete_};
}

std::shared_ptr<CaptureBuffer> new_shared_capture() { return std::make_shared<CaptureBuffer>(); }

}  // namespace zuvo::desktop::dictation_socket
