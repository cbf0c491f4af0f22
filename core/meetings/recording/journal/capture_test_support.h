#pragma once
// Test support: audio whose every sample follows from its index in the track, so any slice read
// back can be checked, and small file helpers. Header-only, tests only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zuvo::core::meetings::recording::journal::test_support {

inline std::int16_t sample_at(std::int64_t index) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((index * 7919 + (index >> 9) * 31) & 0xFFFF));
}

// `count` frames of the track's audio from frame `first`, as little-endian bytes.
inline std::string track_pcm(std::int64_t first, std::int64_t count) {
  std::string out;
  out.reserve(static_cast<std::size_t>(count * 2));
  for (std::int64_t i = first; i < first + count; ++i) {
    const auto v = static_cast<std::uint16_t>(sample_at(i));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

// `count` frames of one repeated sample value.
inline std::string constant_pcm(std::int16_t value, std::int64_t count) {
  std::string out;
  const auto v = static_cast<std::uint16_t>(value);
  for (std::int64_t i = 0; i < count; ++i) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void put(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void append(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zuvo::core::meetings::recording::journal::test_support
