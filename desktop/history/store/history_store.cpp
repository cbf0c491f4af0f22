#include "desktop/history/store/history_store.h"

#include <array>
#include <limits>
#include <map>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/codec/body_value.h"
#include "base/digest.h"
#include "base/lock_file.h"
#include "base/random.h"
#include "base/time.h"
#include "desktop/history/store/history_array_check.h"
#include "os/files/file_identity.h"
#include "os/files/file_steps.h"
#include "os/files/safe_paths.h"

namespace zuvo::desktop::history::store {
namespace fs = std::filesystem;
using base::fail;

namespace {

using Digest = std::array<std::uint8_t, 32>;

// The lock on one lock file: taken here, or handed over already open.
struct HeldLock {
  fs::path path;
  os::FileIdentity identity;
  std::optional<base::LockFile> taken;
  std::optional<os::File> inherited;
};

base::Result<HeldLock> take_lock(const fs::path& path) {
  auto lock = base::LockFile::try_lock(path);
  if (!lock) {
    if (lock.error().code == "lock_busy") return fail("writer_lock_busy", path.string());
    return fail("writer_lock_unavailable", lock.error().message);
  }
  // The lock belongs to the file that had the name when it was taken; later checks compare the
  // name against it.
  auto identity = os::identity_of_entry(path);
  if (!identity) return fail("writer_lock_unavailable", identity.error().message);
  return HeldLock{path, *identity, std::move(*lock), std::nullopt};
}

std::optional<std::int64_t> system_clock_ms() {
  const auto ms = base::unix_ms_now();
  if (ms < 0) return std::nullopt;
  return ms;
}

std::string upper_uuid_text(const std::array<std::uint8_t, 16>& b) {
  return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                     b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                     b[15]);
}

bool name_allowed(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("\0/\\", 3)) != std::string_view::npos) return false;
  if (name.ends_with(".lock") || name.ends_with(".owner.json")) return false;
  return true;
}

}  // namespace

struct HistoryStore::State {
  fs::path directory;
  os::File directory_handle;
  os::FileIdentity directory_identity;
  HeldLock store_lock;
  HeldLock writer_lock;
  fs::path marker_path;
  bool windows = true;
  std::string format_tag;
  std::optional<FileSnapshot> marker_snapshot;
  std::string marker_bytes;
  std::optional<OwnershipMarkerV1> marker;
  SourcePublisher publisher;
  WallClockMs clock;
  std::map<std::string, std::optional<Digest>> cache;  // full path -> last seen state
  std::set<std::string> held_names;
  bool closing = false;
  bool history_held = false;
};

bool write_file_staged(const fs::path& path, std::string_view bytes) {
  base::AtomicWriteOptions options;
  options.temp_name = path.filename().string() + ".stage";
  return base::write_file_atomically(path, bytes, options).has_value();
}

base::Result<std::optional<SnapshotBytes>> read_owner_marker(const fs::path& path) {
  return read_stable(path, kOwnerMarkerMaxBytes,
                     {"owner_marker_corrupt", "owner_marker_corrupt", "owner_marker_corrupt"});
}

base::Status validate_source_content(std::string_view name, std::string_view bytes, bool windows_format) {
  if (name == kHistorySourceName) return check_history_array(bytes, windows_format);
  if (!base::codec::parse_body_value(bytes)) return fail("unknown_custody", "not JSON");
  return base::ok();
}

HistoryStore::HistoryStore(std::unique_ptr<State> state) : state_(std::move(state)) {}
HistoryStore::HistoryStore(HistoryStore&&) noexcept = default;
HistoryStore& HistoryStore::operator=(HistoryStore&&) noexcept = default;
HistoryStore::~HistoryStore() = default;

const fs::path& HistoryStore::directory() const { return state_->directory; }
std::string_view HistoryStore::format_tag() const { return state_->format_tag; }
bool HistoryStore::windows_format() const { return state_->windows; }
const std::optional<OwnershipMarkerV1>& HistoryStore::remembered_marker() const { return state_->marker; }
void HistoryStore::set_closing(bool closing) { state_->closing = closing; }
void HistoryStore::set_history_held(bool held) { state_->history_held = held; }
std::set<std::string>& HistoryStore::held_names() { return state_->held_names; }

base::Result<HistoryStore> open_history_store(fs::path directory, std::optional<os::File> inherited_lock,
                                              bool windows_format, SourcePublisher publisher, WallClockMs clock) {
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return fail("directory_unavailable", directory.string());
  directory = fs::absolute(directory, ec);
  if (ec) return fail("directory_unavailable", directory.string());
  if (!directory.has_filename()) directory = directory.parent_path();

  auto state = std::make_unique<HistoryStore::State>();
  state->directory = directory;
  state->windows = windows_format;
  state->format_tag = windows_format ? kWindowsFormatTag : kMacFormatTag;
  state->publisher = std::move(publisher);
  state->clock = clock ? std::move(clock) : WallClockMs(system_clock_ms);

  // The folder itself, held open so that a folder put in its place later is noticed.
  if (fs::symlink_status(directory, ec).type() != fs::file_type::directory) {
    return fail("namespace_unavailable", directory.string());
  }
  auto handle = os::open_below(directory.parent_path(), directory.filename());
  if (!handle) return fail("namespace_unavailable", handle.error().message);
  auto identity = os::identity_of(*handle);
  if (!identity) return fail("namespace_unavailable", identity.error().message);
  if (!same_file_at_path(*identity, directory, true)) return fail("namespace_changed", directory.string());
  state->directory_handle = std::move(*handle);
  state->directory_identity = *identity;

  const fs::path store_lock_path = directory / (windows_format ? "history.json.lock" : "history.lock");
  if (inherited_lock) {
    auto lock_identity = os::identity_of(*inherited_lock);
    if (!lock_identity) return fail("lock_descriptor_invalid", lock_identity.error().message);
    state->store_lock = HeldLock{store_lock_path, *lock_identity, std::nullopt, std::move(inherited_lock)};
  } else {
    auto lock = take_lock(store_lock_path);
    if (!lock) return std::unexpected(lock.error());
    state->store_lock = std::move(*lock);
  }
  auto writer = take_lock(directory / store_writer_lock_name(kHistoryStoreName));
  if (!writer) return std::unexpected(writer.error());
  state->writer_lock = std::move(*writer);

  state->marker_path = directory / store_owner_marker_name(kHistoryStoreName);
  auto marker_file = read_owner_marker(state->marker_path);
  if (!marker_file) return std::unexpected(marker_file.error());
  if (*marker_file) {
    auto marker = parse_ownership_marker((*marker_file)->bytes);
    if (!marker || marker->store != kHistoryStoreName || marker->format != state->format_tag) {
      return fail("owner_marker_unsupported", state->marker_path.string());
    }
    state->marker_snapshot = (*marker_file)->snapshot;
    state->marker_bytes = std::move((*marker_file)->bytes);
    state->marker = std::move(*marker);
  }
  HistoryStore store(std::move(state));
  if (auto verified = store.verify_ownership(); !verified) return std::unexpected(verified.error());
  return store;
}

base::Status HistoryStore::verify_ownership() {
  State& s = *state_;
  if (!same_file_at_path(s.directory_identity, s.directory, true)) return fail("namespace_changed", s.directory.string());
  for (const HeldLock* lock : {&s.store_lock, &s.writer_lock}) {
    if (!same_file_at_path(lock->identity, lock->path, false)) {
      return fail("writer_namespace_changed", lock->path.string());
    }
  }
  auto found = read_owner_marker(s.marker_path);
  if (!found) return std::unexpected(found.error());
  if (*found) {
    if (!s.marker_snapshot || *s.marker_snapshot != (*found)->snapshot || s.marker_bytes != (*found)->bytes) {
      return fail("owner_marker_changed", "the owner marker is not the one last seen");
    }
  } else if (s.marker_snapshot) {
    return fail("owner_marker_changed", "the owner marker vanished");
  }
  return base::ok();
}

base::Status HistoryStore::ensure_owner_marker() {
  State& s = *state_;
  if (auto verified = verify_ownership(); !verified) return verified;
  if (s.marker && s.marker->owner == kDesktopOwnerId) return base::ok();
  const auto now = s.clock();
  if (!now) return fail("clock_unavailable", "the clock reads before 1970");

  const auto lock_mode = s.store_lock.inherited ? kLockInheritedDescriptor : kLockExclusiveFile;
  auto marker = build_ownership_marker(s.marker, kHistoryStoreName, s.format_tag, kDesktopOwnerId, lock_mode, *now);
  const std::string bytes = serialize_ownership_marker(marker);
  const fs::path temp =
      s.directory / fmt::format("{}.{}-{}.tmp", s.marker_path.filename().string(), os::current_process_id(), *now);

  bool written = !os::write_new_file_synced(temp, bytes);
  std::error_code ec;
  if (written) {
    fs::rename(temp, s.marker_path, ec);
    written = !ec && fs::exists(fs::symlink_status(s.marker_path, ec));
  }
  fs::remove(temp, ec);
  if (!written) return fail("owner_marker_write_failed", s.marker_path.string());
  (void)os::sync_folder(s.directory);

  auto back = read_owner_marker(s.marker_path);
  if (!back || !*back || (*back)->bytes != bytes) return fail("owner_marker_unconfirmed", s.marker_path.string());
  s.marker_snapshot = (*back)->snapshot;
  s.marker_bytes = bytes;
  s.marker = std::move(marker);
  return verify_ownership();
}

base::Result<std::string> HistoryStore::inspect_history() {
  State& s = *state_;
  if (s.closing) return fail("closing");
  if (s.history_held) return fail("history_source_held");
  const fs::path path = s.directory / kHistorySourceName;
  auto bytes = read_source(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) {
    s.cache[path.string()] = std::nullopt;
    return std::string("absent");
  }
  if ((*bytes)->empty()) return std::string("empty");
  if (check_history_array(**bytes, s.windows)) {
    s.cache[path.string()] = base::sha256(**bytes);
    return std::string("readable");
  }

  // Damaged: keep it under another name rather than lose it.
  if (auto verified = verify_ownership(); !verified) return std::unexpected(verified.error());
  std::string aside_name = "history.json.corrupt";
  std::error_code ec;
  if (fs::symlink_status(s.directory / aside_name, ec).type() != fs::file_type::not_found) {
    std::array<std::uint8_t, 16> b{};
    base::fill_random(b);
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    aside_name += "." + upper_uuid_text(b);
  }
  const fs::path aside = s.directory / aside_name;
  fs::create_hard_link(path, aside, ec);
  if (ec) return fail("quarantine_failed", ec.message());
  fs::remove(path, ec);
  if (ec) return fail("quarantine_failed", ec.message());
  (void)os::sync_folder(s.directory);

  auto kept = read_source(aside);
  if (!kept) return std::unexpected(kept.error());
  if (!*kept || **kept != **bytes) return fail("source_changed", aside.string());
  if (auto verified = verify_ownership(); !verified) return std::unexpected(verified.error());
  s.cache[path.string()] = std::nullopt;
  return aside_name;
}

base::Status HistoryStore::publish_source(std::string_view name, std::string_view bytes) {
  State& s = *state_;
  if (s.closing) return fail("closing");
  if (name == kHistorySourceName && s.history_held) return fail("history_source_held");
  if (s.held_names.contains(std::string(name))) return fail("auxiliary_source_held");
  if (!name_allowed(name)) return fail("invalid_request", "source name refused");
  if (bytes.size() > kSourceMaxBytes) return fail("invalid_request", "content too large");
  if (auto valid = validate_source_content(name, bytes, s.windows); !valid) return valid;

  const fs::path path = s.directory / name;
  const std::string key = path.string();
  auto current = read_source(path);
  if (!current) return std::unexpected(current.error());
  std::optional<Digest> current_digest;
  if (*current) current_digest = base::sha256(**current);
  const auto seen = s.cache.find(key);
  const bool unchanged = seen != s.cache.end() && seen->second == current_digest;

  const bool empty_history = name == kHistorySourceName && *current && (*current)->empty();
  if (*current && !unchanged && !empty_history) {
    // Never overwrite a file the store cannot recognise.
    if (auto valid = validate_source_content(name, **current, s.windows); !valid) return valid;
  }
  if (!unchanged && seen != s.cache.end()) return fail("source_changed", "changed since last seen: " + key);
  s.cache[key] = current_digest;

  if (auto owned = ensure_owner_marker(); !owned) return owned;
  const bool answered = s.publisher && s.publisher(path, bytes);
  if (auto verified = verify_ownership(); !verified) return verified;

  auto after = read_source(path);
  if (!after) return std::unexpected(after.error());
  bool confirmed = false;
  if (*after && **after == bytes) {
    s.cache[key] = base::sha256(bytes);
    confirmed = true;
  } else if (!*after) {
    if (*current) return fail("source_changed", "vanished under a publication: " + key);
    s.cache[key] = std::nullopt;
  } else {
    if (!*current || base::sha256(**after) != *current_digest) {
      return fail("source_changed", "changed under a publication: " + key);
    }
    s.cache[key] = current_digest;
  }
  if (!answered || !confirmed) return fail("publication_unconfirmed", key);
  return base::ok();
}

}  // namespace zuvo::desktop::history::store
