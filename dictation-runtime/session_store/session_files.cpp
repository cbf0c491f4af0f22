#include "dictation-runtime/session_store/session_files.h"

#include <system_error>

#include "base/atomic_file.h"

namespace zuvo::dictation_runtime {
namespace {

// Far above any record or marker; a bigger file is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

base::Status atomic_write_file(StoreDirectory& store, std::string_view name, std::string_view bytes) {
  ++store.write_counter;
  base::AtomicWriteOptions options;
  options.temp_name = std::string(name) + ".tmp-" + std::to_string(store.write_counter);
  const auto path = store.dir / std::string(name);
  if (auto written = base::write_file_atomically(path, bytes, options); !written) return written;
  auto back = base::read_file(path, bytes.size() + 1);
  if (!back) return std::unexpected(back.error());
  if (*back != bytes) return base::fail("readback_mismatch", "read back differs: " + path.string());
  return base::ok();
}

RecordFile read_record_file(const std::filesystem::path& dir) {
  auto bytes = base::read_file(dir / std::string(kRecordFileName), kMaxFileBytes);
  if (!bytes) {
    if (bytes.error().code == "not_found") return {RecordFileState::missing, std::nullopt, {}};
    return {RecordFileState::unreadable, std::nullopt, bytes.error().code + ": " + bytes.error().message};
  }
  if (is_newer_format(*bytes)) return {RecordFileState::newer_format, std::nullopt, {}};
  auto record = decode_stored_record(*bytes);
  if (!record) return {RecordFileState::damaged, std::nullopt, record.error().text()};
  return {RecordFileState::loaded, std::move(*record), {}};
}

base::Status write_record_file(StoreDirectory& store, const StoredRecord& record) {
  return atomic_write_file(store, kRecordFileName, encode_stored_record(record));
}

base::Result<OwnerMarker> read_owner_marker(const std::filesystem::path& dir) {
  auto bytes = base::read_file(dir / std::string(kOwnerFileName), kMaxFileBytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto marker = decode_owner_marker(*bytes);
  if (!marker) return base::fail("damaged", marker.error().text());
  return std::move(*marker);
}

base::Status write_owner_marker(StoreDirectory& store, const OwnerMarker& marker) {
  return atomic_write_file(store, kOwnerFileName, encode_owner_marker(marker));
}

std::uint64_t next_quarantine_number(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return 1;
  std::uint64_t count = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Names that are not valid text still count: the lossy form keeps the ASCII marker.
    if (it->path().filename().string().find(".quarantine-") != std::string::npos) ++count;
  }
  return count + 1;
}

base::Result<std::filesystem::path> quarantine_record_file(const std::filesystem::path& dir) {
  const auto aside = dir / quarantine_name(next_quarantine_number(dir));
  if (auto moved = base::set_aside(dir / std::string(kRecordFileName), aside); !moved) {
    return std::unexpected(moved.error());
  }
  return aside;
}

}  // namespace zuvo::dictation_runtime
