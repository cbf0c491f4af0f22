#include "desktop/history/store/source_file.h"

#include <chrono>
#include <system_error>

#include "os/files/file_steps.h"
#include "os/files/safe_paths.h"

namespace zuvo::desktop::history::store {
namespace fs = std::filesystem;

std::optional<FileSnapshot> file_snapshot(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec || status.type() != fs::file_type::regular) return std::nullopt;
  auto file = os::open_below(path.parent_path(), path.filename());
  if (!file) return std::nullopt;
  auto identity = os::identity_of(*file);
  auto links = os::link_count_of(*file);
  if (!identity || !links || *links != 1) return std::nullopt;
  auto entry = os::identity_of_entry(path);
  if (!entry || *entry != *identity) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return FileSnapshot{*identity, size,
                      std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()};
}

bool same_file_at_path(const os::FileIdentity& identity, const fs::path& path, bool folder) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec) return false;
  if (status.type() != (folder ? fs::file_type::directory : fs::file_type::regular)) return false;
  auto entry = os::identity_of_entry(path);
  return entry && *entry == identity;
}

base::Result<std::optional<SnapshotBytes>> read_stable(const fs::path& path, std::size_t max_bytes,
                                                       const StableReadCodes& codes) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) return base::fail(codes.unavailable, "cannot examine " + path.string());
  if (status.type() == fs::file_type::regular) {
    const auto size = fs::file_size(path, ec);
    if (!ec && size > max_bytes) return base::fail(codes.too_large, path.string());
  }
  auto before = file_snapshot(path);
  if (!before) return base::fail(codes.unavailable, "not a plain file with one name: " + path.string());
  auto bytes = os::read_file_prefix(path, max_bytes + 1);
  if (!bytes) return base::fail(codes.unavailable, "cannot read " + path.string());
  auto after = file_snapshot(path);
  if (bytes->size() > max_bytes || !after || *after != *before) {
    return base::fail(codes.changed, "changed while read: " + path.string());
  }
  return SnapshotBytes{*before, *std::move(bytes)};
}

base::Result<std::optional<std::string>> read_source(const fs::path& path) {
  auto read = read_stable(path, kSourceMaxBytes, {"source_unavailable", "source_too_large", "source_changed"});
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::nullopt;
  return std::move((*read)->bytes);
}

}  // namespace zuvo::desktop::history::store
