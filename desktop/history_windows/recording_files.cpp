#include "desktop/history_windows/recording_files.h"

namespace zuvo::desktop::history_windows {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
std::uint32_t get_u32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t get_u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

}  // namespace

std::string wav_from_pcm16(std::string_view samples, std::uint32_t sample_rate) {
  const auto size = static_cast<std::uint32_t>(samples.size() & ~std::size_t{1});
  std::string out;
  out.reserve(44 + size);
  out += "RIFF";
  put_u32(out, size + 36);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, size);
  out.append(samples.substr(0, size));
  return out;
}

std::optional<Pcm16> pcm16_from_wav(std::string_view wav) {
  if (wav.size() < 44) return std::nullopt;
  if (wav.substr(0, 4) != "RIFF" || wav.substr(8, 8) != "WAVEfmt " || wav.substr(36, 4) != "data") return std::nullopt;
  if (get_u16(wav, 20) != 1 || get_u16(wav, 22) != 1 || get_u16(wav, 34) != 16) return std::nullopt;
  const std::uint32_t size = get_u32(wav, 40);
  if (wav.size() - 44 < size) return std::nullopt;
  return Pcm16{std::string(wav.substr(44, size)), size, get_u32(wav, 24)};
}

}  // namespace zuvo::desktop::history_windows
