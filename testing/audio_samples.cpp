#include "testing/audio_samples.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace zuvo::testing {

namespace {

std::size_t sample_count(int duration_ms, int sample_rate) {
  if (duration_ms <= 0 || sample_rate <= 0) return 0;
  return static_cast<std::size_t>(static_cast<std::int64_t>(sample_rate) * duration_ms / 1000);
}

void put_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t get_u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}

std::uint32_t get_u32(std::string_view s, std::size_t at) {
  return get_u16(s, at) | (static_cast<std::uint32_t>(get_u16(s, at + 2)) << 16);
}

}  // namespace

std::vector<std::int16_t> sine_samples(double frequency_hz, int duration_ms, int sample_rate, double amplitude) {
  std::vector<std::int16_t> out(sample_count(duration_ms, sample_rate));
  const double scale = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double phase = 2.0 * std::numbers::pi * frequency_hz * static_cast<double>(n) / sample_rate;
    out[n] = static_cast<std::int16_t>(std::lround(scale * std::sin(phase)));
  }
  return out;
}

std::vector<std::int16_t> silence_samples(int duration_ms, int sample_rate) {
  return std::vector<std::int16_t>(sample_count(duration_ms, sample_rate), 0);
}

std::vector<std::int16_t> interleave(const std::vector<std::vector<std::int16_t>>& channels) {
  std::vector<std::int16_t> out;
  if (channels.empty()) return out;
  const std::size_t frames = channels.front().size();
  out.reserve(frames * channels.size());
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& channel : channels) out.push_back(i < channel.size() ? channel[i] : 0);
  }
  return out;
}

std::string wav_bytes(const WavAudio& audio) {
  const auto data_size = static_cast<std::uint32_t>(audio.samples.size() * 2);
  const auto channels = static_cast<std::uint16_t>(audio.channels);
  const auto rate = static_cast<std::uint32_t>(audio.sample_rate);
  std::string out;
  out.reserve(44 + data_size);
  out += "RIFF";
  put_u32(out, 36 + data_size);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, channels);
  put_u32(out, rate);
  put_u32(out, rate * channels * 2);
  put_u16(out, static_cast<std::uint16_t>(channels * 2));
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_size);
  for (std::int16_t s : audio.samples) put_u16(out, static_cast<std::uint16_t>(s));
  return out;
}

base::Status write_wav_file(const std::filesystem::path& path, const WavAudio& audio) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = wav_bytes(audio);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return base::fail("io", "cannot write " + path.string());
  return base::ok();
}

base::Result<WavAudio> parse_wav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return base::fail("invalid_wav", "not a RIFF WAVE file");
  }
  WavAudio audio;
  bool have_format = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = get_u32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) return base::fail("invalid_wav", "chunk runs past the end");
    if (id == "fmt ") {
      if (size < 16) return base::fail("invalid_wav", "short fmt chunk");
      if (get_u16(bytes, body) != 1) return base::fail("invalid_wav", "not PCM");
      audio.channels = get_u16(bytes, body + 2);
      audio.sample_rate = static_cast<int>(get_u32(bytes, body + 4));
      if (get_u16(bytes, body + 14) != 16) return base::fail("invalid_wav", "not 16-bit");
      if (audio.channels == 0) return base::fail("invalid_wav", "no channels");
      have_format = true;
    } else if (id == "data") {
      if (!have_format) return base::fail("invalid_wav", "data before fmt");
      if (size % (2u * static_cast<unsigned>(audio.channels)) != 0) {
        return base::fail("invalid_wav", "data is not whole frames");
      }
      audio.samples.resize(size / 2);
      for (std::size_t i = 0; i < audio.samples.size(); ++i) {
        audio.samples[i] = static_cast<std::int16_t>(get_u16(bytes, body + 2 * i));
      }
      return audio;
    }
    at = body + size + (size & 1);  // chunks are padded to even length
  }
  return base::fail("invalid_wav", "no data chunk");
}

base::Result<WavAudio> read_wav_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::fail("io", "cannot open " + path.string());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_wav(bytes);
}

}  // namespace zuvo::testing
