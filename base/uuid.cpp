#include "base/uuid.h"

#include <algorithm>

#include "base/random.h"

namespace zuvo::base {
namespace {

constexpr std::int64_t kMaxUnixMs48 = (std::int64_t{1} << 48) - 1;
constexpr std::uint64_t kRandBMask = (std::uint64_t{1} << 62) - 1;
constexpr std::uint16_t kRandAMask = 0x0FFF;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return fail("invalid_uuid", "a UUID has 36 characters");
  Uuid u;
  std::size_t out = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return fail("invalid_uuid", "misplaced hyphen");
      ++i;
      continue;
    }
    const int hi = hex_value(text[i]);
    const int lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return fail("invalid_uuid", "not a hex digit");
    u.bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return u;
}

Uuid Uuid::v4() {
  Uuid u;
  fill_random(u.bytes);
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
  return u;
}

Uuid Uuid::v7() { return v7(std::chrono::system_clock::now()); }

Uuid Uuid::v7(std::chrono::system_clock::time_point now) {
  static UuidV7Generator generator;
  return generator.next(now);
}

// The 74 random bits are counted on (RFC 9562 section 6.2, method 2) when two ids fall into the
// same millisecond, by a random step so that the next id is not guessable from the previous one.
Uuid UuidV7Generator::next(std::chrono::system_clock::time_point now) {
  const std::int64_t now_ms = std::clamp<std::int64_t>(
      std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count(), 0, kMaxUnixMs48);
  std::int64_t ms;
  std::uint16_t rand_a;
  std::uint64_t rand_b;
  {
    std::lock_guard lock(mutex_);
    const auto reseed = [this] {
      rand_a_ = static_cast<std::uint16_t>(random_u64() & kRandAMask);
      rand_b_ = random_u64() & kRandBMask;
    };
    if (now_ms > last_ms_) {
      last_ms_ = now_ms;
      reseed();
    } else {
      const std::uint64_t step = (random_u64() & 0xFFFFFFFF) + 1;
      const std::uint64_t sum = rand_b_ + step;
      rand_b_ = sum & kRandBMask;
      if (sum > kRandBMask && ++rand_a_ > kRandAMask) {
        // All 74 bits used up in this millisecond: borrow the next one.
        last_ms_ = std::min(last_ms_ + 1, kMaxUnixMs48);
        reseed();
      }
    }
    ms = last_ms_;
    rand_a = rand_a_;
    rand_b = rand_b_;
  }
  Uuid u;
  for (int i = 0; i < 6; ++i) u.bytes[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  u.bytes[6] = static_cast<std::uint8_t>(0x70 | (rand_a >> 8));
  u.bytes[7] = static_cast<std::uint8_t>(rand_a);
  u.bytes[8] = static_cast<std::uint8_t>(0x80 | (rand_b >> 56));
  for (int i = 9; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(rand_b >> (8 * (15 - i)));
  return u;
}

std::string Uuid::to_string() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

bool Uuid::is_nil() const {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::int64_t Uuid::v7_unix_ms() const {
  std::int64_t ms = 0;
  for (int i = 0; i < 6; ++i) ms = (ms << 8) | bytes[i];
  return ms;
}

}  // namespace zuvo::base

std::size_t std::hash<zuvo::base::Uuid>::operator()(const zuvo::base::Uuid& u) const noexcept {
  // The bytes are mostly random already; fold them.
  std::uint64_t a = 0, b = 0;
  for (int i = 0; i < 8; ++i) {
    a = (a << 8) | u.bytes[i];
    b = (b << 8) | u.bytes[8 + i];
  }
  return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
