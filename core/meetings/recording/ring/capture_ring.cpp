#include "core/meetings/recording/ring/capture_ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace zuvo::core::meetings::recording {
namespace {

void put_le(std::byte* at, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::byte>((v >> (8 * i)) & 0xff);
}

std::uint64_t get_le(const std::byte* at, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= std::to_integer<std::uint64_t>(at[i]) << (8 * i);
  return v;
}

bool known_kind(std::byte kind) {
  auto k = std::to_integer<unsigned>(kind);
  return k >= 1 && k <= 4;
}

}  // namespace

CaptureRing::CaptureRing(std::size_t capacity)
    : capacity_(std::max(capacity, kRingHeaderBytes)),
      buffer_(new (std::nothrow) std::byte[capacity_]()) {
  // A capture that cannot get its ring has nowhere to put audio.
  if (!buffer_) std::abort();
}

void CaptureRing::copy_in(std::uint64_t pos, const std::byte* from, std::size_t size) {
  if (size == 0) return;
  std::size_t at = static_cast<std::size_t>(pos % capacity_);
  std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(buffer_.get() + at, from, first);
  std::memcpy(buffer_.get(), from + first, size - first);
}

void CaptureRing::copy_out(std::uint64_t pos, std::byte* to, std::size_t size) const {
  if (size == 0) return;
  std::size_t at = static_cast<std::size_t>(pos % capacity_);
  std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(to, buffer_.get() + at, first);
  std::memcpy(to + first, buffer_.get(), size - first);
}

std::shared_ptr<CaptureRing> ring_create(std::size_t capacity) {
  return std::make_shared<CaptureRing>(capacity);
}

bool ring_push(CaptureRing& ring, RecordKind kind, std::span<const std::byte> payload,
               std::uint64_t value) {
  if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::uint64_t write = ring.write_pos_.load(std::memory_order_relaxed);
  // Acquire: the consumer has finished copying every byte below read_pos.
  const std::uint64_t read = ring.read_pos_.load(std::memory_order_acquire);
  const std::uint64_t free_bytes = ring.capacity_ - (write - read);
  if (free_bytes < kRingHeaderBytes || free_bytes - kRingHeaderBytes < payload.size()) return false;

  std::byte header[kRingHeaderBytes] = {};
  header[0] = static_cast<std::byte>(kind);
  put_le(header + 4, payload.size(), 4);
  put_le(header + 8, value, 8);
  ring.copy_in(write, header, kRingHeaderBytes);
  ring.copy_in(write + kRingHeaderBytes, payload.data(), payload.size());
  ring.write_pos_.store(write + kRingHeaderBytes + payload.size(), std::memory_order_release);
  return true;
}

std::optional<PoppedRecord> ring_pop(CaptureRing& ring, std::vector<std::byte>& payload) {
  const std::uint64_t read = ring.read_pos_.load(std::memory_order_relaxed);
  // Acquire: every byte below write_pos is written.
  const std::uint64_t write = ring.write_pos_.load(std::memory_order_acquire);
  const std::uint64_t readable = write - read;
  if (readable < kRingHeaderBytes) return std::nullopt;

  std::byte header[kRingHeaderBytes];
  ring.copy_out(read, header, kRingHeaderBytes);
  if (!known_kind(header[0])) return std::nullopt;
  const std::uint64_t length = get_le(header + 4, 4);
  if (readable - kRingHeaderBytes < length) return std::nullopt;

  payload.resize(static_cast<std::size_t>(length));
  ring.copy_out(read + kRingHeaderBytes, payload.data(), payload.size());
  ring.read_pos_.store(read + kRingHeaderBytes + length, std::memory_order_release);
  return PoppedRecord{static_cast<RecordKind>(header[0]), get_le(header + 8, 8)};
}

}  // namespace zuvo::core::meetings::recording
