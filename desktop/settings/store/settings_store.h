#pragma once
// The desktop settings store: the settings document of `settings.json`, kept in memory, changed
// through the settings change engine and written back only by a temporary file and a rename.
// While open it holds an exclusive lock on the writer lock file beside the settings file (a second
// process, or a second store in this one, gets Busy) and an owner record saying which session owns
// the files. A save that changes the diagnostics permission is parked under a ticket and published
// by finish_settings_save. Handed-out notices are kept until their owner settles them.
//
// Thread-safety: every operation may be called from any thread. Lock order: the publication lock
// (a whole save or finish), then the state lock (in-memory work only, never held over a file step).
// A save or finish re-entered on the same thread fails with Storage "reentrant_publication".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/lock_file.h"
#include "core/settings/codec/settings_value.h"
#include "core/settings/settings_document_reader.h"
#include "desktop/settings/store/settings_publication.h"

namespace zuvo::desktop::settings::store {

using core::settings::SettingsLoadState;
using core::settings::codec::SettingsValue;

struct DiagnosticsPermission {
  bool permitted = false;
  friend bool operator==(const DiagnosticsPermission&, const DiagnosticsPermission&) = default;
};
struct PendingRetention {
  std::uint32_t days = 0;
  friend bool operator==(const PendingRetention&, const PendingRetention&) = default;
};

struct StoreNotice {
  std::uint64_t id = 0;
  std::variant<DiagnosticsPermission, PendingRetention> what;
  friend bool operator==(const StoreNotice&, const StoreNotice&) = default;
};

struct Committed {
  std::vector<StoreNotice> notices;
  std::uint64_t revision = 0;
};
struct NothingToSave {};
struct AwaitingAdmission {
  std::uint64_t ticket = 0;
  bool diagnostics_blocked = false;
};
using SaveOutcome = std::variant<Committed, NothingToSave, AwaitingAdmission>;

struct StoreOpenError {
  enum class Kind : std::uint8_t { Busy, Storage };
  Kind kind = Kind::Storage;
  std::string text;  // Storage: a kind description, "no_parent" or "invalid_filename"
};

struct StoreWriteError {
  enum class Kind : std::uint8_t {
    ReadOnly,
    InvalidKey,
    DiagnosticsPending,
    InvalidLocalEditRevisions,
    InvalidDocument,
    Storage,
    StaleTicket,
  };
  Kind kind = Kind::Storage;
  // InvalidKey: the key. Storage: a kind description, or "admission_pending",
  // "reentrant_publication", "not_idle".
  std::string text;
  friend bool operator==(const StoreWriteError&, const StoreWriteError&) = default;
};

struct AppliedChange {
  std::vector<StoreNotice> notices;
  std::uint64_t revision = 0;
};

// The side files of a settings file: "settings.writer.lock" and "settings.owner.json" beside
// "settings.json" or "settings-v1.plist"; N + ".writer.lock" and N + ".owner.json" beside any other N.
std::filesystem::path writer_lock_path(const std::filesystem::path& settings_file);
std::filesystem::path owner_record_path(const std::filesystem::path& settings_file);

class DesktopSettingsStore;

struct SettingsLoadReport {
  std::unique_ptr<DesktopSettingsStore> store;
  std::optional<SaveOutcome> first_save;  // the save that opening ran for a deferred diagnostics write
  SettingsLoadState load_state = SettingsLoadState::fresh;
  std::int64_t schema_version = 0;
  std::uint64_t revision = 0;
  std::optional<std::string> load_message;
  std::vector<std::string> invalid_keys;
  bool recovered = false;  // the previous session ended without releasing the files
  std::vector<StoreNotice> notices;
};

// Opens the store of `settings_file` (the hub passes its local application data folder joined with
// "settings.json"). `publication` is for tests; the hub passes none.
std::expected<SettingsLoadReport, StoreOpenError> open_settings_store(const std::filesystem::path& settings_file,
                                                                      PublicationOptions publication = {});

class DesktopSettingsStore {
 public:
  DesktopSettingsStore(const DesktopSettingsStore&) = delete;
  DesktopSettingsStore& operator=(const DesktopSettingsStore&) = delete;
  ~DesktopSettingsStore();

  // The effective document; while a diagnostics change waits it shows diagnostics blocked.
  SettingsValue effective_settings() const;
  // The file's own `productAnalyticsEnabled`: 1 on, 0 off, 2 unknown or read-only; 1 without a file.
  std::uint8_t stored_analytics_choice() const;
  SettingsLoadState load_state() const;

  // Stages the proposal (the effective document with the caller's changes) for the next save.
  std::expected<AppliedChange, StoreWriteError> apply_settings_changes(const SettingsValue& proposal,
                                                                       bool release_build, bool from_this_pc);
  std::expected<SaveOutcome, StoreWriteError> save_settings();
  // Publishes the parked save of `ticket`.
  std::expected<Committed, StoreWriteError> finish_settings_save(std::uint64_t ticket);

  // Forgets the kept copy of a notice; an unknown id changes nothing.
  void settle_store_notice(std::uint64_t id);
  // (area, text) for "load", "save", "intent", "migration", in that order, where a message is held.
  std::vector<std::pair<std::string, std::string>> store_issues() const;

 private:
  struct State;
  struct PendingPublication;
  friend std::expected<SettingsLoadReport, StoreOpenError> open_settings_store(const std::filesystem::path&,
                                                                               PublicationOptions);
  friend struct StoreReleaser;

  DesktopSettingsStore(std::filesystem::path settings_file, PublicationOptions publication,
                       std::filesystem::path owner_path, base::LockFile writer_lock, std::uint64_t generation,
                       std::unique_ptr<State> state);

  std::vector<StoreNotice> complete_publication(std::uint64_t revision);  // state lock held
  StoreNotice make_notice(std::variant<DiagnosticsPermission, PendingRetention> what);  // state lock held
  std::string storage_failure(const IoError& error);  // takes the state lock

  const std::filesystem::path settings_file_;
  const PublicationOptions publication_;
  const std::filesystem::path owner_path_;
  base::LockFile writer_lock_;
  const std::uint64_t generation_;
  mutable std::mutex state_lock_;
  std::mutex publication_lock_;
  std::unique_ptr<State> state_;
};

struct ReleaseRefused {
  std::unique_ptr<DesktopSettingsStore> store;
  StoreWriteError error;
};

// Marks the owner record released and closes the store; with work outstanding (staged bytes, a
// parked save, an unsettled notice) or a failed write, hands the store back.
std::expected<void, ReleaseRefused> release_settings_store(std::unique_ptr<DesktopSettingsStore> store);

// Discards a parked save and closes the store; the owner record stays unreleased.
void close_settings_store(std::unique_ptr<DesktopSettingsStore> store);

}  // namespace zuvo::desktop::settings::store
