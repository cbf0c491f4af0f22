#include "stt-core/manager/staged_install.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/digest.h"
#include "base/lock_file.h"
#include "base/random.h"
#include "base/utf.h"
#include "stt-core/manager/file_names.h"
#include "stt-core/manager/unpack.h"

namespace zuvo::stt_core::manager {
namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> install_counter{0};

// Unique across threads (the counter) and processes (a random number drawn once
// per process, standing for the process id, which the platform layer does not offer).
std::string install_suffix() {
  static const std::uint64_t process_tag = base::random_u64() % 4294967296u;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = now.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return fmt::format("{}-{}-{}", process_tag, nanos, install_counter.fetch_add(1));
}

InstallResult<base::LockFile> lock_install(const fs::path& root, std::string_view name) {
  std::error_code ec;
  fs::create_directories(root / ".locks", ec);
  if (ec) return std::unexpected(InstallError::io(ec.message()));
  auto lock = base::LockFile::lock(root / ".locks" / (sanitize_file_name(name) + ".lock"));
  if (!lock) return std::unexpected(InstallError::io(lock.error().message));
  return std::move(*lock);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::uint64_t unix_seconds_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Fetches every file of the entry into `staging`; the list of installed files.
InstallResult<std::vector<InstalledFile>> fill_staging(const ManifestEntry& entry, const fs::path& staging,
                                                       const fs::path& downloads, const DownloadProgress& progress,
                                                       const DownloadOptions& options) {
  std::vector<InstalledFile> files;
  for (const auto& file : entry.files) {
    const std::string name = file.dest ? *file.dest : url_last_segment(file.url);
    const auto placed = join_inside(staging, name);
    if (!placed) return std::unexpected(InstallError::archive(name, "dest escapes the install dir"));
    const auto part = downloads / (name + ".part");
    std::optional<std::string_view> expected;
    if (file.sha256) expected = *file.sha256;
    auto digest = download_to_file(file.url, part, expected, progress, options);
    if (!digest) return std::unexpected(digest.error());
    std::error_code ec;
    if (file.extract) {
      if (auto unpacked = unpack_archive(part, staging); !unpacked) return std::unexpected(unpacked.error());
      fs::remove(part, ec);
    } else {
      fs::rename(part, *placed, ec);
    }
    if (ec) return std::unexpected(InstallError::io(ec.message()));
    files.push_back({name, std::move(*digest)});
  }
  return files;
}

// Writes the marker and swaps the staging folder into place. The old install is renamed aside
// before it is deleted: deleting it in place could be cut short by a kill, leaving its marker
// beside missing files. A kill between the two renames leaves the model absent, never half.
InstallResult<fs::path> finish_install(const fs::path& staging, const fs::path& final_dir, const fs::path& aside,
                                       InstallMarker marker, bool remove_staging_on_write_failure) {
  if (auto written = base::write_file_atomically(staging / kInstallMarkerName, write_install_marker_text(marker));
      !written) {
    if (remove_staging_on_write_failure) remove_quietly(staging);
    return std::unexpected(InstallError::io(written.error().message));
  }
  std::error_code ec;
  const bool replacing = fs::symlink_status(final_dir, ec).type() != fs::file_type::not_found;
  if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(InstallError::io(ec.message()));
  if (replacing) {
    fs::rename(final_dir, aside, ec);
    if (ec) return std::unexpected(InstallError::io(ec.message()));
  }
  fs::rename(staging, final_dir, ec);
  if (ec) {
    std::error_code ignored;
    if (replacing) fs::rename(aside, final_dir, ignored);
    return std::unexpected(InstallError::io(ec.message()));
  }
  if (replacing) remove_quietly(aside);
  return final_dir;
}

InstallResult<std::vector<InstalledFile>> fill_staging_from_blobs(const ManifestEntry& entry, const fs::path& staging,
                                                                  const fs::path& blobs) {
  std::vector<InstalledFile> files;
  for (const auto& file : entry.files) {
    const std::string name = file.dest ? *file.dest : url_last_segment(file.url);
    const std::string segment = url_last_segment(file.url);
    const auto blob = join_inside(blobs, segment);
    if (!blob) return std::unexpected(InstallError::archive(segment, "dest escapes the install dir"));
    // The whole manifest is read; no size cap beyond what memory allows.
    auto bytes = base::read_file(*blob, std::numeric_limits<std::size_t>::max() / 2);
    if (!bytes) return std::unexpected(InstallError::io(bytes.error().message));
    auto digest = base::sha256_hex(*bytes);
    if (file.sha256 && !base::ascii_iequals(*file.sha256, digest)) {
      return std::unexpected(InstallError::hash_mismatch(file.url, *file.sha256, digest));
    }
    if (file.extract) {
      if (auto unpacked = unpack_archive(*blob, staging); !unpacked) return std::unexpected(unpacked.error());
    } else {
      const auto target = join_inside(staging, name);
      if (!target) return std::unexpected(InstallError::archive(name, "dest escapes the install dir"));
      std::error_code ec;
      fs::create_directories(target->parent_path(), ec);
      if (ec) return std::unexpected(InstallError::io(ec.message()));
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(target->c_str(), "wb"), &std::fclose);
      if (!out || std::fwrite(bytes->data(), 1, bytes->size(), out.get()) != bytes->size() ||
          std::fflush(out.get()) != 0) {
        return std::unexpected(InstallError::io(std::generic_category().message(errno)));
      }
    }
    files.push_back({name, std::move(digest)});
  }
  return files;
}

}  // namespace

const ManifestEntry* find_manifest_entry(const MirrorManifest& manifest, std::string_view model_id,
                                         std::string_view platform,
                                         std::optional<std::string_view> engine_id) {
  for (const auto& entry : manifest.entries) {
    if (entry.model_id != model_id || entry.platform != platform) continue;
    if (engine_id && entry.engine_id && *entry.engine_id != *engine_id) continue;
    return &entry;
  }
  return nullptr;
}

InstallResult<fs::path> model_download(const fs::path& root, const MirrorManifest& manifest,
                                       std::string_view model_id, std::string_view platform,
                                       std::optional<std::string_view> engine_id,
                                       const DownloadProgress& progress, const DownloadOptions& options) {
  const auto* entry = find_manifest_entry(manifest, model_id, platform, engine_id);
  if (entry == nullptr) return std::unexpected(InstallError::no_manifest_entry(model_id, platform));
  const auto final_dir = root / std::string(model_id);

  auto lock = lock_install(root, model_id);
  if (!lock) return std::unexpected(lock.error());

  const auto suffix = install_suffix();
  const auto staging = root / fmt::format(".staging-{}-{}", sanitize_file_name(model_id), suffix);
  const auto downloads = root / fmt::format(".tmp-{}", suffix);
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (!ec) fs::create_directories(downloads, ec);
  if (ec) return std::unexpected(InstallError::io(ec.message()));

  auto files = fill_staging(*entry, staging, downloads, progress, options);
  if (!files) {
    remove_quietly(staging);
    remove_quietly(downloads);
    return std::unexpected(files.error());
  }

  auto installed = finish_install(staging, final_dir, root / fmt::format(".tmp-{}-replaced", suffix),
                                  {std::string(model_id), std::string(platform), std::move(*files), unix_seconds_now()},
                                  false);
  if (installed) remove_quietly(downloads);
  return installed;
}

InstallResult<fs::path> model_install_staged(const fs::path& root, const MirrorManifest& manifest,
                                             std::string_view model_id, std::string_view platform,
                                             std::optional<std::string_view> engine_id, const fs::path& blobs) {
  const auto* entry = find_manifest_entry(manifest, model_id, platform, engine_id);
  if (entry == nullptr) return std::unexpected(InstallError::no_manifest_entry(model_id, platform));
  auto lock = lock_install(root, model_id);
  if (!lock) return std::unexpected(lock.error());
  const auto suffix = install_suffix();
  const auto staging = root / fmt::format(".staging-{}-{}", sanitize_file_name(model_id), suffix);
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return std::unexpected(InstallError::io(ec.message()));
  auto files = fill_staging_from_blobs(*entry, staging, blobs);
  if (!files) {
    remove_quietly(staging);
    return std::unexpected(files.error());
  }
  return finish_install(staging, root / std::string(model_id), root / fmt::format(".tmp-{}-replaced", suffix),
                        {std::string(model_id), std::string(platform), std::move(*files), unix_seconds_now()}, true);
}

InstallResult<fs::path> model_download_aux(const fs::path& root, const MirrorManifest& manifest,
                                           std::string_view component, const DownloadProgress& progress,
                                           const DownloadOptions& options) {
  const auto found = manifest.auxiliary.find(std::string(component));
  if (found == manifest.auxiliary.end()) return std::unexpected(InstallError::no_manifest_entry(component, "aux"));
  const auto& aux = found->second;
  const auto target_dir = root / "auxiliary";
  auto lock = lock_install(root, "aux-" + std::string(component));
  if (!lock) return std::unexpected(lock.error());
  const auto downloads = root / fmt::format(".tmp-{}", install_suffix());
  std::error_code ec;
  fs::create_directories(target_dir, ec);
  if (!ec) fs::create_directories(downloads, ec);
  if (ec) return std::unexpected(InstallError::io(ec.message()));

  const auto place = [&]() -> InstallResult<fs::path> {
    const auto name = url_last_segment(aux.url);
    const auto placed = join_inside(target_dir, name);
    if (!placed) return std::unexpected(InstallError::archive(name, "dest escapes the install dir"));
    const auto part = downloads / (name + ".part");
    std::optional<std::string_view> expected;
    if (aux.sha256) expected = *aux.sha256;
    auto digest = download_to_file(aux.url, part, expected, progress, options);
    if (!digest) return std::unexpected(digest.error());
    std::error_code step;
    if (aux.extract) {
      if (auto unpacked = unpack_archive(part, target_dir); !unpacked) return std::unexpected(unpacked.error());
      fs::remove(part, step);
      if (step) return std::unexpected(InstallError::io(step.message()));
      return target_dir;
    }
    fs::rename(part, *placed, step);
    if (step) return std::unexpected(InstallError::io(step.message()));
    return *placed;
  };
  auto result = place();
  remove_quietly(downloads);
  return result;
}

bool is_marker_present(const fs::path& root, std::string_view model_id) {
  std::error_code ec;
  return fs::exists(fs::status(root / std::string(model_id) / kInstallMarkerName, ec));
}

}  // namespace zuvo::stt_core::manager
