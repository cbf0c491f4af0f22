#include "desktop/settings/store/settings_store.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "base/utf.h"
#include "core/settings/change/settings_change.h"
#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/data_policy.h"
#include "core/settings/settings_document.h"

namespace zuvo::desktop::settings::store {

namespace fs = std::filesystem;
namespace cs = core::settings;

namespace {

constexpr std::string_view kReadOnlyMessage =
    "Settings were written by a newer version or could not be read; the original file was preserved.";
constexpr std::string_view kSaveFailedPrefix = "Couldn't save settings: ";
constexpr std::string_view kRewriteFailedPrefix = "Couldn't read settings; the original file is unchanged: ";
constexpr std::array<std::string_view, 4> kAreas = {"load", "save", "intent", "migration"};

bool is_read_only(SettingsLoadState state) { return cs::settings_load_state_is_read_only(state); }

std::string pretty_bytes(const SettingsValue& document) {
  return cs::codec::write_settings_json_pretty(document, /*crlf=*/true);
}

// Whether writing `next` needs the owner's admission: the file's diagnostics permission would change,
// or the file on disk predates the policy members and so cannot be compared.
bool permission_changes(const std::optional<std::string>& file_copy, const std::string& next) {
  const bool next_permitted = cs::settings_json_diagnostics_permitted(next);
  if (!file_copy) return !next_permitted;
  if (auto doc = cs::codec::read_settings_json(*file_copy); doc && cs::settings_json_lacks_policy_members(*doc)) {
    return true;
  }
  return next_permitted != cs::settings_json_diagnostics_permitted(*file_copy);
}

std::optional<std::uint32_t> pending_retention_of(const SettingsValue& effective) {
  const SettingsValue* member = cs::codec::json_object_get(effective, "dataPolicy");
  auto policy = cs::data_policy_from_value(member ? *member : SettingsValue::null());
  if (!policy) return std::nullopt;
  return policy->pending_retention_maximum_days;
}

std::string lock_failure_text(const base::Error& error) {
  if (error.code == "not_found") return std::string(io_error_kind_description(IoErrorKind::NotFound));
  if (error.code == "permission_denied") return std::string(io_error_kind_description(IoErrorKind::PermissionDenied));
  return std::string(io_error_kind_description(IoErrorKind::Other));
}

StoreWriteError write_error(StoreWriteError::Kind kind, std::string text = {}) { return {kind, std::move(text)}; }

}  // namespace

struct DesktopSettingsStore::PendingPublication {
  fs::path temp_path;
  std::string bytes;
  std::uint64_t revision = 0;
  std::uint64_t ticket = 0;
  bool diagnostics_blocked = false;
};

struct DesktopSettingsStore::State {
  std::vector<StoreNotice> notices;
  std::optional<std::string> file_copy;
  std::optional<std::pair<std::string, std::uint64_t>> staged;  // bytes, staged revision
  std::array<std::optional<std::string>, kAreas.size()> messages;
  std::optional<PendingPublication> parked;
  SettingsValue stored_document;
  SettingsValue effective_document;
  std::vector<std::string> invalid_keys;
  std::int64_t schema_version = 0;
  std::uint64_t revision = 0;
  std::uint64_t next_notice_id = 1;
  std::uint64_t next_ticket = 1;
  bool deferred_diagnostics_write = false;
  SettingsLoadState load_state = SettingsLoadState::fresh;

  std::optional<std::string>& message(std::string_view area) {
    return messages[static_cast<std::size_t>(std::find(kAreas.begin(), kAreas.end(), area) - kAreas.begin())];
  }
};

fs::path writer_lock_path(const fs::path& settings_file) {
  const std::string name = settings_file.filename().string();
  if (name == "settings.json" || name == "settings-v1.plist") return settings_file.parent_path() / "settings.writer.lock";
  return settings_file.parent_path() / (name + ".writer.lock");
}

fs::path owner_record_path(const fs::path& settings_file) {
  const std::string name = settings_file.filename().string();
  if (name == "settings.json" || name == "settings-v1.plist") return settings_file.parent_path() / "settings.owner.json";
  return settings_file.parent_path() / (name + ".owner.json");
}

DesktopSettingsStore::DesktopSettingsStore(fs::path settings_file, PublicationOptions publication, fs::path owner_path,
                                           base::LockFile writer_lock, std::uint64_t generation,
                                           std::unique_ptr<State> state)
    : settings_file_(std::move(settings_file)),
      publication_(publication),
      owner_path_(std::move(owner_path)),
      writer_lock_(std::move(writer_lock)),
      generation_(generation),
      state_(std::move(state)) {}

DesktopSettingsStore::~DesktopSettingsStore() = default;

std::expected<SettingsLoadReport, StoreOpenError> open_settings_store(const fs::path& settings_file,
                                                                      PublicationOptions publication) {
  using Kind = StoreOpenError::Kind;
  const fs::path folder = settings_file.parent_path();
  if (folder.empty()) return std::unexpected(StoreOpenError{Kind::Storage, "no_parent"});
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(StoreOpenError{Kind::Storage, std::string(IoError::from(ec).description())});
  const std::string name = settings_file.filename().string();
  if (name.empty() || !base::is_valid_utf8(name)) return std::unexpected(StoreOpenError{Kind::Storage, "invalid_filename"});

  auto lock = base::LockFile::try_lock(writer_lock_path(settings_file));
  if (!lock) {
    if (lock.error().code == "lock_busy") return std::unexpected(StoreOpenError{Kind::Busy, {}});
    return std::unexpected(StoreOpenError{Kind::Storage, lock_failure_text(lock.error())});
  }

  const fs::path owner_path = owner_record_path(settings_file);
  const std::optional<OwnerRecordState> previous = read_owner_record(owner_path);
  const std::uint64_t generation = previous ? previous->generation + 1 : 1;
  const bool recovered = previous && !previous->released;
  if (auto written = write_owner_record(owner_path, "windows", generation, false); !written) {
    return std::unexpected(StoreOpenError{Kind::Storage, std::string(written.error().description())});
  }

  auto state = std::make_unique<DesktopSettingsStore::State>();
  cs::SettingsReadOutcome outcome;
  auto read = read_settings_file(settings_file);
  if (!read) {
    outcome.state = SettingsLoadState::unreadable;
    outcome.stored_document = SettingsValue::object();
    outcome.effective_document = cs::fallback_settings_document();
    outcome.message = std::string(cs::kSettingsUnreadableMessage);
  } else if (!*read) {
    outcome = cs::read_settings_document(std::nullopt);
  } else {
    outcome = cs::read_settings_document(std::string_view(**read));
    state->file_copy = std::move(**read);
  }
  state->load_state = outcome.state;
  state->stored_document = std::move(outcome.stored_document);
  state->effective_document = std::move(outcome.effective_document);
  state->invalid_keys = std::move(outcome.invalid_keys);
  state->schema_version = outcome.schema_version;
  state->message("load") = std::move(outcome.message);
  if (state->load_state == SettingsLoadState::unreadable) state->file_copy.reset();

  if (outcome.write_back && !is_read_only(state->load_state)) {
    std::string bytes = pretty_bytes(state->stored_document);
    if (!permission_changes(state->file_copy, bytes)) {
      auto written = write_and_publish_settings(settings_file, bytes, publication.fault, publication.publisher);
      if (written) {
        state->file_copy = std::move(bytes);
      } else {
        state->load_state = SettingsLoadState::unreadable;
        state->file_copy.reset();
        state->effective_document = cs::fallback_settings_document();
        state->message("load") = std::string(kRewriteFailedPrefix) + std::string(written.error().description());
      }
    } else {
      state->staged.emplace(std::move(bytes), 0);
      state->deferred_diagnostics_write = true;
    }
  }

  std::unique_ptr<DesktopSettingsStore> store(new DesktopSettingsStore(
      settings_file, publication, owner_path, std::move(*lock), generation, std::move(state)));

  SettingsLoadReport report;
  bool deferred = false;
  {
    std::lock_guard guard(store->state_lock_);
    DesktopSettingsStore::State& s = *store->state_;
    deferred = s.deferred_diagnostics_write;
    if (!deferred) {
      if (auto days = pending_retention_of(s.effective_document)) {
        report.notices.push_back(store->make_notice(PendingRetention{*days}));
      }
    }
  }
  // The store is not handed out yet, so nothing interleaves with this save.
  if (deferred) {
    if (auto first = store->save_settings()) report.first_save = std::move(*first);
  }
  {
    std::lock_guard guard(store->state_lock_);
    const DesktopSettingsStore::State& s = *store->state_;
    report.load_state = s.load_state;
    report.schema_version = s.schema_version;
    report.revision = s.revision;
    report.load_message = s.messages[0];
    report.invalid_keys = s.invalid_keys;
  }
  report.recovered = recovered;
  report.store = std::move(store);
  return report;
}

StoreNotice DesktopSettingsStore::make_notice(std::variant<DiagnosticsPermission, PendingRetention> what) {
  StoreNotice notice{state_->next_notice_id++, what};
  state_->notices.push_back(notice);
  return notice;
}

std::vector<StoreNotice> DesktopSettingsStore::complete_publication(std::uint64_t revision) {
  State& s = *state_;
  if (s.staged && s.staged->second <= revision) s.staged.reset();
  s.message("save").reset();
  std::vector<StoreNotice> notices;
  if (auto days = pending_retention_of(s.effective_document)) notices.push_back(make_notice(PendingRetention{*days}));
  return notices;
}

std::string DesktopSettingsStore::storage_failure(const IoError& error) {
  std::string description(error.description());
  std::lock_guard guard(state_lock_);
  state_->message("save") = std::string(kSaveFailedPrefix) + description;
  return description;
}

SettingsValue DesktopSettingsStore::effective_settings() const {
  std::lock_guard guard(state_lock_);
  SettingsValue copy = state_->effective_document;
  if (state_->deferred_diagnostics_write) {
    const SettingsValue* member = cs::codec::json_object_get(copy, "dataPolicy");
    if (auto policy = cs::data_policy_from_value(member ? *member : SettingsValue::null())) {
      policy->diagnostics_blocked_by_policy = true;
      cs::codec::json_object_set(copy, "dataPolicy", cs::data_policy_to_value(*policy));
    }
  }
  cs::apply_policy_locks(copy);
  return copy;
}

std::uint8_t DesktopSettingsStore::stored_analytics_choice() const {
  std::lock_guard guard(state_lock_);
  if (is_read_only(state_->load_state)) return 2;
  if (!state_->file_copy) return 1;
  return cs::stored_product_analytics_choice(*state_->file_copy);
}

SettingsLoadState DesktopSettingsStore::load_state() const {
  std::lock_guard guard(state_lock_);
  return state_->load_state;
}

std::expected<AppliedChange, StoreWriteError> DesktopSettingsStore::apply_settings_changes(const SettingsValue& proposal,
                                                                                          bool release_build,
                                                                                          bool from_this_pc) {
  using Kind = StoreWriteError::Kind;
  std::lock_guard guard(state_lock_);
  State& s = *state_;
  if (is_read_only(s.load_state)) {
    s.message("save") = std::string(kReadOnlyMessage);
    return std::unexpected(write_error(Kind::ReadOnly));
  }
  if (s.deferred_diagnostics_write) return std::unexpected(write_error(Kind::DiagnosticsPending));

  auto change =
      cs::change::prepare_settings_change(s.stored_document, s.effective_document, proposal, release_build, from_this_pc);
  if (!change) {
    switch (change.error().kind) {
      case cs::change::ChangeRefusalKind::invalid_key:
        return std::unexpected(write_error(Kind::InvalidKey, change.error().key));
      case cs::change::ChangeRefusalKind::invalid_data_policy:
        return std::unexpected(write_error(Kind::InvalidKey, "dataPolicy"));
      case cs::change::ChangeRefusalKind::invalid_local_edit_revisions:
        return std::unexpected(write_error(Kind::InvalidLocalEditRevisions));
      case cs::change::ChangeRefusalKind::document_too_large:
        return std::unexpected(write_error(Kind::InvalidDocument));
    }
  }
  std::string bytes = pretty_bytes(change->stored_document);
  s.stored_document = std::move(change->stored_document);
  s.effective_document = std::move(change->effective_document);
  if (s.load_state == SettingsLoadState::fresh) s.load_state = SettingsLoadState::current;
  s.revision += 1;
  s.staged.emplace(std::move(bytes), s.revision);

  AppliedChange applied{{}, s.revision};
  if (change->diagnostics_changed) {
    applied.notices.push_back(make_notice(DiagnosticsPermission{change->diagnostics_permitted}));
  }
  return applied;
}

std::expected<SaveOutcome, StoreWriteError> DesktopSettingsStore::save_settings() {
  using Kind = StoreWriteError::Kind;
  auto guard = enter_publication(this, publication_lock_);
  if (!guard) return std::unexpected(write_error(Kind::Storage, "reentrant_publication"));

  std::string bytes;
  std::uint64_t revision = 0;
  bool needs_admission = false;
  {
    std::lock_guard lock(state_lock_);
    State& s = *state_;
    if (s.parked) return std::unexpected(write_error(Kind::Storage, "admission_pending"));
    if (!s.staged) return SaveOutcome(NothingToSave{});
    bytes = s.staged->first;
    revision = s.staged->second;
    needs_admission = permission_changes(s.file_copy, bytes);
  }

  auto temp = write_settings_temp(settings_file_, bytes, publication_.fault);
  if (!temp) return std::unexpected(write_error(Kind::Storage, storage_failure(temp.error())));

  if (needs_admission) {
    std::lock_guard lock(state_lock_);
    State& s = *state_;
    const std::uint64_t ticket = s.next_ticket++;
    const bool blocked = !cs::settings_json_diagnostics_permitted(bytes);
    s.parked = PendingPublication{std::move(*temp), std::move(bytes), revision, ticket, blocked};
    return SaveOutcome(AwaitingAdmission{ticket, blocked});
  }

  auto published = publish_settings_temp(settings_file_, *temp, bytes, publication_.fault, publication_.publisher);
  if (!published) return std::unexpected(write_error(Kind::Storage, storage_failure(published.error())));
  std::lock_guard lock(state_lock_);
  state_->file_copy = std::move(bytes);
  return SaveOutcome(Committed{complete_publication(revision), revision});
}

std::expected<Committed, StoreWriteError> DesktopSettingsStore::finish_settings_save(std::uint64_t ticket) {
  using Kind = StoreWriteError::Kind;
  auto guard = enter_publication(this, publication_lock_);
  if (!guard) return std::unexpected(write_error(Kind::Storage, "reentrant_publication"));

  PendingPublication parked;
  {
    std::lock_guard lock(state_lock_);
    State& s = *state_;
    if (!s.parked || s.parked->ticket != ticket) return std::unexpected(write_error(Kind::StaleTicket));
    parked = std::move(*s.parked);
    s.parked.reset();
  }
  auto published =
      publish_settings_temp(settings_file_, parked.temp_path, parked.bytes, publication_.fault, publication_.publisher);
  if (!published) return std::unexpected(write_error(Kind::Storage, storage_failure(published.error())));

  std::lock_guard lock(state_lock_);
  State& s = *state_;
  s.file_copy = std::move(parked.bytes);
  const bool deferred = std::exchange(s.deferred_diagnostics_write, false);
  Committed committed{complete_publication(parked.revision), parked.revision};
  if (deferred) committed.notices.push_back(make_notice(DiagnosticsPermission{!parked.diagnostics_blocked}));
  return committed;
}

void DesktopSettingsStore::settle_store_notice(std::uint64_t id) {
  std::lock_guard guard(state_lock_);
  std::erase_if(state_->notices, [id](const StoreNotice& n) { return n.id == id; });
}

std::vector<std::pair<std::string, std::string>> DesktopSettingsStore::store_issues() const {
  std::lock_guard guard(state_lock_);
  std::vector<std::pair<std::string, std::string>> issues;
  for (std::size_t i = 0; i < kAreas.size(); ++i) {
    if (state_->messages[i]) issues.emplace_back(std::string(kAreas[i]), *state_->messages[i]);
  }
  return issues;
}

struct StoreReleaser {
  static std::expected<void, ReleaseRefused> release(std::unique_ptr<DesktopSettingsStore> store) {
    {
      std::lock_guard guard(store->state_lock_);
      const auto& s = *store->state_;
      if (s.staged || s.parked || !s.notices.empty()) {
        return std::unexpected(ReleaseRefused{std::move(store), {StoreWriteError::Kind::Storage, "not_idle"}});
      }
    }
    if (auto written = write_owner_record(store->owner_path_, "windows", store->generation_, true); !written) {
      std::string text(written.error().description());
      return std::unexpected(ReleaseRefused{std::move(store), {StoreWriteError::Kind::Storage, std::move(text)}});
    }
    return {};  // dropping the store closes the writer lock file
  }

  static void close(std::unique_ptr<DesktopSettingsStore> store) {
    std::optional<DesktopSettingsStore::PendingPublication> parked;
    {
      std::lock_guard guard(store->state_lock_);
      parked = std::exchange(store->state_->parked, std::nullopt);
    }
    if (parked) {
      std::error_code ignored;
      fs::remove(parked->temp_path, ignored);
    }
  }
};

std::expected<void, ReleaseRefused> release_settings_store(std::unique_ptr<DesktopSettingsStore> store) {
  if (!store) return {};
  return StoreReleaser::release(std::move(store));
}

void close_settings_store(std::unique_ptr<DesktopSettingsStore> store) {
  if (store) StoreReleaser::close(std::move(store));
}

}  // namespace zuvo::desktop::settings::store
