#include "hub/dictation/history/spool_files.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "base/atomic_file.h"
#include "base/utf.h"
#include "desktop/history_windows/history_ids.h"

namespace zuvo::hub::dictation::history {
namespace {

constexpr std::size_t kMaxSpoolBytes = 1u << 30;

std::filesystem::path pcm_path(const std::filesystem::path& folder, std::string_view id) {
  return spool_folder(folder) / (std::string(id) + ".pcm");
}
std::filesystem::path json_path(const std::filesystem::path& folder, std::string_view id) {
  return spool_folder(folder) / (std::string(id) + ".json");
}

struct OpenSet {
  std::mutex mutex;
  std::set<std::string> ids;
};
OpenSet& open_set() {
  static OpenSet set;
  return set;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::filesystem::path spool_folder(const std::filesystem::path& history_folder) {
  return history_folder / std::string(kSpoolFolderName);
}

base::Status create_spool(const std::filesystem::path& folder, const Manifest& manifest) {
  std::error_code ec;
  std::filesystem::create_directories(spool_folder(folder), ec);
  if (ec) return base::fail("io", ec.message());
  if (!is_canonical_session(manifest.session)) return base::fail("invalid_value", "session is not a canonical UUID");
  std::ofstream pcm(pcm_path(folder, manifest.session), std::ios::binary | std::ios::trunc);
  if (!pcm) return base::fail("io", "spool audio not created");
  return write_spool_manifest(spool_folder(folder), manifest);
}

base::Status append_spool_audio(const std::filesystem::path& folder, std::string_view id,
                                std::span<const std::int16_t> samples) {
  std::ofstream pcm(pcm_path(folder, id), std::ios::binary | std::ios::app);
  if (!pcm) return base::fail("io", "spool audio not opened");
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t s : samples) put_u16(bytes, static_cast<std::uint16_t>(s));
  pcm.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  pcm.flush();
  if (!pcm) return base::fail("io", "spool audio not written");
  return base::ok();
}

base::Status rewrite_spool_manifest(const std::filesystem::path& folder, const Manifest& manifest) {
  return write_spool_manifest(spool_folder(folder), manifest);
}

std::optional<Manifest> read_spool_metadata(const std::filesystem::path& folder, std::string_view id) {
  auto bytes = base::read_file(json_path(folder, id), 1u << 20);
  if (!bytes) return std::nullopt;
  auto manifest = read_spool_manifest(*bytes);
  if (!manifest) return std::nullopt;
  return *manifest;
}

base::Result<std::string> read_spooled_audio(const std::filesystem::path& folder, std::string_view id,
                                             std::uint64_t skip) {
  auto bytes = base::read_file(pcm_path(folder, id), kMaxSpoolBytes);
  if (!bytes) return std::unexpected(bytes.error());
  if (skip >= bytes->size()) return std::string{};
  return bytes->substr(static_cast<std::size_t>(skip));
}

base::Status remove_spooled_take(const std::filesystem::path& folder, std::string_view id) {
  std::error_code ec;
  std::filesystem::remove(pcm_path(folder, id), ec);
  if (ec) return base::fail("io", ec.message());
  std::filesystem::remove(json_path(folder, id), ec);
  if (ec) return base::fail("io", ec.message());
  return base::ok();
}

base::Result<std::vector<SpoolLeftover>> list_spool_leftovers(const std::filesystem::path& folder,
                                                              const std::set<std::string>& known_upper_ids) {
  std::vector<SpoolLeftover> out;
  const auto dir = spool_folder(folder);
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) return out;
  std::set<std::string> ids;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.ends_with(".tmp")) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
      continue;
    }
    const auto ext = it->path().extension().string();
    if (ext == ".pcm" || ext == ".json") ids.insert(it->path().stem().string());
  }
  if (ec) return base::fail("io", ec.message());
  const auto open = open_spool_ids();
  for (const auto& id : ids) {
    SpoolLeftover leftover{id, read_spool_metadata(folder, id), LeftoverVerdict::recover, {}};
    std::error_code size_ec;
    const auto size = std::filesystem::file_size(pcm_path(folder, id), size_ec);
    const auto take = leftover.manifest && leftover.manifest->take_id ? *leftover.manifest->take_id : id;
    const auto take_upper = desktop::history_windows::history_id_upper(take).value_or(take);
    if (open.contains(id)) {
      leftover.verdict = LeftoverVerdict::settle;
      leftover.status = "live";
    } else if (known_upper_ids.contains(id)) {
      leftover.verdict = LeftoverVerdict::settle;
      leftover.status = "saved";
    } else if (size_ec || size == 0) {
      leftover.verdict = LeftoverVerdict::settle;
      leftover.status = "empty";
    } else if (known_upper_ids.contains(take_upper)) {
      leftover.verdict = LeftoverVerdict::attach;
    }
    out.push_back(std::move(leftover));
  }
  return out;
}

std::string spool_leftover_text(const SpoolLeftover& leftover) {
  switch (leftover.verdict) {
    case LeftoverVerdict::settle: return "settle:" + leftover.status;
    case LeftoverVerdict::recover: return "recover";
    case LeftoverVerdict::attach: return "attach";
    case LeftoverVerdict::keep: return "keep:" + leftover.status;
  }
  return "keep:" + leftover.status;
}

void spool_mark_open(std::string_view id) {
  std::lock_guard lock(open_set().mutex);
  open_set().ids.insert(std::string(id));
}
void spool_mark_closed(std::string_view id) {
  std::lock_guard lock(open_set().mutex);
  open_set().ids.erase(std::string(id));
}
std::set<std::string> open_spool_ids() {
  std::lock_guard lock(open_set().mutex);
  return open_set().ids;
}

std::string wav_from_pcm16(std::string_view pcm, std::uint32_t sample_rate) {
  const auto data = static_cast<std::uint32_t>(pcm.size() & ~std::size_t{1});
  std::string out = "RIFF";
  put_u32(out, 36 + data);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, data);
  out.append(pcm.substr(0, data));
  return out;
}

}  // namespace zuvo::hub::dictation::history
