#include "desktop/settings/store/settings_publication.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/utf.h"
#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/codec/settings_value.h"
#include "os/files/file_steps.h"

namespace zuvo::desktop::settings::store {
namespace {

namespace fs = std::filesystem;
using core::settings::codec::SettingsValue;

constexpr std::string_view kOwnerName = "zuvo-desktop-settings";

std::atomic<std::uint64_t> g_publication_counter{0};

thread_local std::vector<const void*> t_publications;

std::unexpected<IoError> io_fail(IoErrorKind kind, std::string message) {
  return std::unexpected(IoError{kind, std::move(message)});
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::uint64_t unix_nanos_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
}

IoResult<void> rename_over(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return std::unexpected(IoError::from(ec));
  // The rename has happened; making it durable is best effort.
  (void)os::sync_folder(to.parent_path());
  return {};
}

// Digits only, fitting 64 bits: the owner generation.
std::optional<std::uint64_t> as_u64(const SettingsValue& value) {
  const std::string* text = value.number_text();
  if (text == nullptr || text->empty()) return std::nullopt;
  std::uint64_t out = 0;
  const auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), out);
  if (err != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return out;
}

}  // namespace

std::string settings_temp_name(const fs::path& target, std::uint64_t pid, std::uint64_t unix_nanos,
                               std::uint64_t counter) {
  std::string base = target.filename().string();
  if (base.empty() || !base::is_valid_utf8(base)) base = "settings";
  return fmt::format(".{}.tmp-{:x}-{:x}-{:x}", base, pid, unix_nanos, counter);
}

IoResult<fs::path> write_settings_temp(const fs::path& target, std::string_view bytes,
                                       std::optional<InjectedFault> fault) {
  if (fault == InjectedFault::before_write) return io_fail(IoErrorKind::StorageFull, "injected_before_write");
  const std::uint64_t counter = g_publication_counter.fetch_add(1);
  const fs::path temp =
      target.parent_path() / settings_temp_name(target, os::current_process_id(), unix_nanos_now(), counter);
  if (const std::error_code ec = os::write_new_file_synced(temp, bytes)) {
    remove_quietly(temp);
    return std::unexpected(IoError::from(ec));
  }
  return temp;
}

IoResult<void> publish_settings_temp(const fs::path& target, const fs::path& temp, std::string_view bytes,
                                     std::optional<InjectedFault> fault, SettingsPublisher* publisher) {
  if (publisher != nullptr) {
    IoResult<void> published;
    try {
      published = publisher->publish(target, bytes);
    } catch (...) {
      published = io_fail(IoErrorKind::Other, "publisher_panicked");
    }
    remove_quietly(temp);
    if (!published) return published;
    if (read_back(target, bytes.size()) != std::optional<std::string>(std::string(bytes))) {
      return io_fail(IoErrorKind::InvalidData, "publisher_bytes_mismatch");
    }
    return {};
  }
  if (fault == InjectedFault::before_rename) {
    remove_quietly(temp);
    return io_fail(IoErrorKind::Interrupted, "injected_before_rename");
  }
  if (auto renamed = rename_over(temp, target); !renamed) {
    remove_quietly(temp);
    return renamed;
  }
  if (fault == InjectedFault::after_rename) return io_fail(IoErrorKind::Interrupted, "injected_after_rename");
  return {};
}

IoResult<void> write_and_publish_settings(const fs::path& target, std::string_view bytes,
                                          std::optional<InjectedFault> fault, SettingsPublisher* publisher) {
  auto temp = write_settings_temp(target, bytes, fault);
  if (!temp) return std::unexpected(temp.error());
  return publish_settings_temp(target, *temp, bytes, fault, publisher);
}

IoResult<std::optional<std::string>> read_settings_file(const fs::path& target) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return std::optional<std::string>();
    return std::unexpected(IoError::from(ec));
  }
  const auto shape = [] { return io_fail(IoErrorKind::InvalidData, "settings_document_shape"); };
  if (fs::is_symlink(status) || fs::is_directory(status)) return shape();
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(target, ec);
    if (ec) return std::unexpected(IoError::from(ec));
    if (size > kSettingsFileMaxBytes) return shape();
  }
  // One byte over the limit tells a file that grew since the look above.
  auto bytes = os::read_file_prefix(target, kSettingsFileMaxBytes + 1);
  if (!bytes) {
    if (bytes.error() == std::errc::too_many_symbolic_link_levels || bytes.error() == std::errc::is_a_directory) {
      return shape();
    }
    return std::unexpected(IoError::from(bytes.error()));
  }
  if (bytes->size() > kSettingsFileMaxBytes) return shape();
  return std::optional<std::string>(std::move(*bytes));
}

std::optional<std::string> read_back(const fs::path& path, std::size_t limit) {
  auto bytes = os::read_file_prefix(path, limit + 1);
  if (!bytes || bytes->size() > limit) return std::nullopt;
  return std::move(*bytes);
}

IoResult<void> write_owner_record(const fs::path& path, std::string_view platform, std::uint64_t generation,
                                  bool released) {
  const SettingsValue record = SettingsValue::object({
      {"schemaVersion", SettingsValue::number("1")},
      {"owner", SettingsValue::string(std::string(kOwnerName))},
      {"platform", SettingsValue::string(std::string(platform))},
      {"generation", SettingsValue::number(std::to_string(generation))},
      {"pid", SettingsValue::number(std::to_string(os::current_process_id()))},
      {"released", SettingsValue::boolean(released)},
  });
  const std::string bytes = core::settings::codec::write_settings_json_compact(record);
  auto temp = write_settings_temp(path, bytes, std::nullopt);
  if (!temp) return std::unexpected(temp.error());
  if (auto renamed = rename_over(*temp, path); !renamed) {
    remove_quietly(*temp);
    return renamed;
  }
  return {};
}

std::optional<OwnerRecordState> read_owner_record(const fs::path& path) {
  auto bytes = os::read_file_prefix(path, kSettingsFileMaxBytes + 1);
  if (!bytes) return std::nullopt;
  auto record = core::settings::codec::read_settings_json(*bytes);
  if (!record) return std::nullopt;
  const SettingsValue* owner = core::settings::codec::json_object_get(*record, "owner");
  if (owner == nullptr || owner->as_string() == nullptr || *owner->as_string() != kOwnerName) return std::nullopt;
  const SettingsValue* generation = core::settings::codec::json_object_get(*record, "generation");
  if (generation == nullptr) return std::nullopt;
  const auto value = as_u64(*generation);
  if (!value) return std::nullopt;
  const SettingsValue* released = core::settings::codec::json_object_get(*record, "released");
  const bool* flag = released == nullptr ? nullptr : released->as_bool();
  return OwnerRecordState{*value, flag != nullptr && *flag};
}

PublicationGuard::PublicationGuard(const void* store, std::unique_lock<std::mutex> lock)
    : store_(store), lock_(std::move(lock)) {}

PublicationGuard::PublicationGuard(PublicationGuard&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)), lock_(std::move(other.lock_)) {}

PublicationGuard::~PublicationGuard() {
  if (store_ == nullptr) return;
  const auto it = std::find(t_publications.rbegin(), t_publications.rend(), store_);
  if (it != t_publications.rend()) t_publications.erase(std::next(it).base());
}

base::Result<PublicationGuard> enter_publication(const void* store, std::mutex& publication_lock) {
  if (std::find(t_publications.begin(), t_publications.end(), store) != t_publications.end()) {
    return base::fail("reentrant_publication", "a publication of this store already runs on this thread");
  }
  std::unique_lock<std::mutex> lock(publication_lock);
  t_publications.push_back(store);
  return PublicationGuard(store, std::move(lock));
}

}  // namespace zuvo::desktop::settings::store
