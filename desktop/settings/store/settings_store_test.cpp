#include "desktop/settings/store/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/test_child.h"
#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"
#include "core/settings/data_policy.h"
#include "os/files/file_identity.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::settings::store {
namespace {

namespace fs = std::filesystem;
namespace cs = core::settings;
using cs::codec::json_object_get;
using cs::codec::json_object_set;
using zuvo::testing::TempDir;
using WriteKind = StoreWriteError::Kind;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string show(const SettingsValue* value) {
  return value ? cs::codec::write_settings_json_compact(*value) : std::string("<absent>");
}

std::string member_of(const SettingsValue& document, std::string_view key) {
  return show(json_object_get(document, key));
}

SettingsValue with(SettingsValue document, std::string_view key, SettingsValue value) {
  json_object_set(document, key, std::move(value));
  return document;
}

SettingsValue blocking_diagnostics(const SettingsValue& effective) {
  auto policy = cs::data_policy_from_value(*json_object_get(effective, "dataPolicy")).value();
  policy.diagnostics_blocked_by_policy = true;
  return with(effective, "dataPolicy", cs::data_policy_to_value(policy));
}

std::string diagnostics_blocked_in(const SettingsValue& effective) {
  return member_of(*json_object_get(effective, "dataPolicy"), "diagnosticsBlockedByPolicy");
}

// A folder with a settings file path, opened and closed by each test.
class SettingsStore : public ::testing::Test {
 protected:
  fs::path file() const { return dir.path() / "settings.json"; }
  SettingsLoadReport open(PublicationOptions options = {}) {
    auto report = open_settings_store(file(), options);
    EXPECT_TRUE(report) << (report ? "" : report.error().text);
    return report ? std::move(*report) : SettingsLoadReport{};
  }
  static void settle(DesktopSettingsStore& store, const std::vector<StoreNotice>& notices) {
    for (const StoreNotice& n : notices) store.settle_store_notice(n.id);
  }
  // One change made on this PC, saved at once.
  static void change(DesktopSettingsStore& store, std::string_view key, SettingsValue value) {
    auto applied = store.apply_settings_changes(with(store.effective_settings(), key, std::move(value)), true, true);
    ASSERT_TRUE(applied);
    settle(store, applied->notices);
    auto saved = store.save_settings();
    ASSERT_TRUE(saved && std::holds_alternative<Committed>(*saved));
    settle(store, std::get<Committed>(*saved).notices);
  }

  TempDir dir;
};

TEST(SettingsSideFiles, AreNamedAfterTheSettingsFile) {
  struct Case {
    fs::path file;
    std::string lock, owner;
  };
  const Case cases[] = {
      {"/d/settings.json", "/d/settings.writer.lock", "/d/settings.owner.json"},
      {"/d/settings-v1.plist", "/d/settings.writer.lock", "/d/settings.owner.json"},
      {"/d/custom.json", "/d/custom.json.writer.lock", "/d/custom.json.owner.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writer_lock_path(c.file), c.lock);
    EXPECT_EQ(owner_record_path(c.file), c.owner);
  }
}

TEST_F(SettingsStore, PathsWithoutFolderOrNameAreRefused) {
  auto no_parent = open_settings_store("settings.json");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().text, "no_parent");
  auto bad_name = open_settings_store(dir.path() / "\xff.json");
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(bad_name.error().text, "invalid_filename");
}

// Child: tries to open the store of the folder; 10 when busy, 20 when it opened (and released) it.
int open_child(const std::string& path) {
  auto report = open_settings_store(path);
  if (!report) return report.error().kind == StoreOpenError::Kind::Busy ? 10 : 1;
  for (const auto& n : report->notices) report->store->settle_store_notice(n.id);
  return release_settings_store(std::move(report->store)) ? 20 : 2;
}
const base::test_child::Job kOpenChild("settings_store_open", open_child);

int exit_code(int status) { return status >= 256 ? status / 256 : status; }

TEST_F(SettingsStore, TheWriterLockKeepsASecondOpenerOutUntilReleaseOrClose) {
  SettingsLoadReport first = open();
  ASSERT_TRUE(first.store);
  // Another process, and a second store in this process, are both refused without waiting.
  EXPECT_EQ(exit_code(base::test_child::run("settings_store_open", file().string())), 10);
  auto second = open_settings_store(file());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, StoreOpenError::Kind::Busy);

  ASSERT_TRUE(release_settings_store(std::move(first.store)));
  EXPECT_EQ(exit_code(base::test_child::run("settings_store_open", file().string())), 20);

  SettingsLoadReport third = open();
  close_settings_store(std::move(third.store));
  EXPECT_EQ(exit_code(base::test_child::run("settings_store_open", file().string())), 20);
}

TEST_F(SettingsStore, TheOwnerRecordCountsGenerationsAndTellsAnUncleanEnd) {
  struct Case {
    std::optional<std::string> record;
    std::uint64_t generation;
    bool recovered;
  };
  const Case cases[] = {
      {std::nullopt, 1, false},
      {R"({"owner":"zuvo-desktop-settings","generation":41,"released":false})", 42, true},
      {R"({"owner":"zuvo-desktop-settings","generation":41,"released":true})", 42, false},
      {R"({"owner":"another-app","generation":41})", 1, false},
  };
  for (const Case& c : cases) {
    TempDir here;
    const fs::path owner = here.path() / "settings.owner.json";
    if (c.record) put(owner, *c.record);
    auto report = open_settings_store(here.path() / "settings.json");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->recovered, c.recovered) << c.generation;
    EXPECT_EQ(read_owner_record(owner), (OwnerRecordState{c.generation, false}));
    close_settings_store(std::move(report->store));
    // Closing without release leaves the record unreleased, so the next session is told.
    EXPECT_EQ(read_owner_record(owner), (OwnerRecordState{c.generation, false}));
  }
}

TEST_F(SettingsStore, AFreshStoreWritesNothingUntilTheFirstSave) {
  SettingsLoadReport report = open();
  EXPECT_EQ(report.load_state, SettingsLoadState::fresh);
  EXPECT_FALSE(report.first_save);
  EXPECT_FALSE(fs::exists(file()));
  DesktopSettingsStore& store = *report.store;
  EXPECT_EQ(store.stored_analytics_choice(), 1);
  EXPECT_TRUE(std::holds_alternative<NothingToSave>(store.save_settings().value()));

  auto applied = store.apply_settings_changes(with(store.effective_settings(), "soundsEnabled",
                                                   SettingsValue::boolean(false)), true, true);
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->revision, 1u);
  EXPECT_EQ(store.load_state(), SettingsLoadState::current);
  EXPECT_FALSE(fs::exists(file()));  // an apply never writes

  auto saved = store.save_settings();
  ASSERT_TRUE(saved);
  ASSERT_TRUE(std::holds_alternative<Committed>(*saved));
  EXPECT_EQ(std::get<Committed>(*saved).revision, 1u);
  const std::string text = slurp(file());
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_EQ(member_of(cs::codec::read_settings_json(text).value(), "soundsEnabled"), "false");
  ASSERT_TRUE(release_settings_store(std::move(report.store)));

  SettingsLoadReport again = open();
  EXPECT_EQ(again.load_state, SettingsLoadState::current);
  EXPECT_EQ(member_of(again.store->effective_settings(), "soundsEnabled"), "false");
  EXPECT_EQ(read_owner_record(dir.path() / "settings.owner.json"), (OwnerRecordState{2, false}));
}

TEST_F(SettingsStore, TwoAppliesCostOneWriteOfTheNewest) {
  SettingsLoadReport report = open();
  DesktopSettingsStore& store = *report.store;
  ASSERT_TRUE(store.apply_settings_changes(with(store.effective_settings(), "trailingCaptureMs", SettingsValue::number("100")),
                                           true, true));
  ASSERT_TRUE(store.apply_settings_changes(with(store.effective_settings(), "trailingCaptureMs", SettingsValue::number("120")),
                                           true, true));
  auto saved = store.save_settings();
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::get<Committed>(*saved).revision, 2u);
  EXPECT_EQ(member_of(cs::codec::read_settings_json(slurp(file())).value(), "trailingCaptureMs"), "120");
  EXPECT_TRUE(std::holds_alternative<NothingToSave>(store.save_settings().value()));
}

TEST_F(SettingsStore, BadChangesAreRefusedAndNothingStoredIsLost) {
  SettingsLoadReport report = open();
  DesktopSettingsStore& store = *report.store;
  change(store, "soundsEnabled", SettingsValue::boolean(false));
  const std::string before = slurp(file());
  const SettingsValue effective = store.effective_settings();

  SettingsValue no_policy = effective;
  cs::codec::json_object_remove(no_policy, "dataPolicy");
  SettingsValue huge = with(effective, "onboardingLanguages",
                            SettingsValue::array({SettingsValue::string(std::string(300'000, 'x'))}));
  struct Case {
    const char* name;
    SettingsValue proposal;
    StoreWriteError want;
  };
  const Case cases[] = {
      {"wrong kind", with(effective, "petSize", SettingsValue::string("big")), {WriteKind::InvalidKey, "petSize"}},
      {"unknown text", with(effective, "appearance", SettingsValue::string("neon")),
       {WriteKind::InvalidKey, "appearance"}},
      {"no policy", no_policy, {WriteKind::InvalidKey, "dataPolicy"}},
      {"too large", huge, {WriteKind::InvalidDocument, ""}},
  };
  for (const Case& c : cases) {
    auto applied = store.apply_settings_changes(c.proposal, true, true);
    ASSERT_FALSE(applied) << c.name;
    EXPECT_EQ(applied.error(), c.want) << c.name;
  }
  EXPECT_TRUE(store.effective_settings() == effective);
  EXPECT_TRUE(std::holds_alternative<NothingToSave>(store.save_settings().value()));
  EXPECT_EQ(slurp(file()), before);
  EXPECT_TRUE(store.store_issues().empty());
}

TEST_F(SettingsStore, DamagedOrOddSettingsFilesAreLeftAloneAndTheStoreIsReadOnly) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    SettingsLoadState state;
    const char* message;
  };
  const Case cases[] = {
      {"not json", [](const fs::path& f) { put(f, "{\"soundsEnabled\": fals"); }, SettingsLoadState::unreadable,
       "Couldn't read settings; the original file is unchanged."},
      {"too large", [](const fs::path& f) { put(f, "{}" + std::string(262'144, ' ')); }, SettingsLoadState::unreadable,
       "Couldn't read settings; the original file is unchanged."},
      {"newer schema", [](const fs::path& f) { put(f, "{\"schemaVersion\": 11, \"productAnalyticsEnabled\": false}"); },
       SettingsLoadState::newerSchema, "This settings schema needs a newer Zuvo version. The file is unchanged."},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, SettingsLoadState::unreadable,
       "Couldn't read settings; the original file is unchanged."},
  };
  for (const Case& c : cases) {
    TempDir here;
    const fs::path f = here.path() / "settings.json";
    c.make(f);
    const std::string before = fs::is_regular_file(f) ? slurp(f) : "";
    for (int session = 0; session < 2; ++session) {
      auto report = open_settings_store(f);
      ASSERT_TRUE(report) << c.name;
      EXPECT_EQ(report->load_state, c.state) << c.name;
      DesktopSettingsStore& store = *report->store;
      auto applied = store.apply_settings_changes(
          with(store.effective_settings(), "soundsEnabled", SettingsValue::boolean(false)), true, true);
      ASSERT_FALSE(applied) << c.name;
      EXPECT_EQ(applied.error().kind, WriteKind::ReadOnly) << c.name;
      const auto issues = store.store_issues();
      ASSERT_EQ(issues.size(), 2u) << c.name;
      EXPECT_EQ(issues[0], (std::pair<std::string, std::string>{"load", c.message}));
      EXPECT_EQ(issues[1].first, "save");
      EXPECT_EQ(store.stored_analytics_choice(), 2);
      EXPECT_TRUE(std::holds_alternative<NothingToSave>(store.save_settings().value()));
      // The fallback runs on safe values.
      if (c.state == SettingsLoadState::unreadable) {
        EXPECT_EQ(member_of(store.effective_settings(), "productAnalyticsEnabled"), "false") << c.name;
      }
      for (const auto& n : report->notices) store.settle_store_notice(n.id);
      ASSERT_TRUE(release_settings_store(std::move(report->store)));
      if (fs::is_regular_file(f)) {
        EXPECT_EQ(slurp(f), before) << c.name;
      }
    }
  }
}

TEST_F(SettingsStore, ACurrentFileIsNotRewrittenAtOpening) {
  SettingsLoadReport first = open();
  change(*first.store, "soundsEnabled", SettingsValue::boolean(false));
  ASSERT_TRUE(release_settings_store(std::move(first.store)));
  const auto identity = os::identity_of_entry(file()).value();

  SettingsLoadReport second = open();
  EXPECT_EQ(second.load_state, SettingsLoadState::current);
  EXPECT_EQ(os::identity_of_entry(file()).value(), identity);
}

TEST_F(SettingsStore, AChangeOfTheDiagnosticsPermissionIsParkedUntilFinished) {
  SettingsLoadReport report = open();
  DesktopSettingsStore& store = *report.store;
  change(store, "soundsEnabled", SettingsValue::boolean(false));
  const std::string permitted_file = slurp(file());

  auto applied = store.apply_settings_changes(blocking_diagnostics(store.effective_settings()), true, true);
  ASSERT_TRUE(applied);
  ASSERT_EQ(applied->notices.size(), 1u);
  EXPECT_EQ(applied->notices[0].what, (std::variant<DiagnosticsPermission, PendingRetention>(DiagnosticsPermission{false})));

  auto parked = store.save_settings();
  ASSERT_TRUE(parked);
  ASSERT_TRUE(std::holds_alternative<AwaitingAdmission>(*parked));
  const AwaitingAdmission waiting = std::get<AwaitingAdmission>(*parked);
  EXPECT_TRUE(waiting.diagnostics_blocked);
  EXPECT_EQ(slurp(file()), permitted_file);

  EXPECT_EQ(store.save_settings().error(), (StoreWriteError{WriteKind::Storage, "admission_pending"}));
  EXPECT_EQ(store.finish_settings_save(waiting.ticket + 1).error().kind, WriteKind::StaleTicket);

  // A newer change staged meanwhile stays for the next save.
  ASSERT_TRUE(store.apply_settings_changes(with(store.effective_settings(), "trailingCaptureMs", SettingsValue::number("99")),
                                           true, true));
  auto finished = store.finish_settings_save(waiting.ticket);
  ASSERT_TRUE(finished) << finished.error().text;
  EXPECT_EQ(finished->revision, applied->revision);
  const SettingsValue on_disk = cs::codec::read_settings_json(slurp(file())).value();
  EXPECT_EQ(diagnostics_blocked_in(on_disk), "true");
  EXPECT_EQ(member_of(on_disk, "trailingCaptureMs"), "250");
  EXPECT_EQ(store.finish_settings_save(waiting.ticket).error().kind, WriteKind::StaleTicket);

  auto next = store.save_settings();
  ASSERT_TRUE(next);
  EXPECT_EQ(std::get<Committed>(*next).revision, applied->revision + 1);
  EXPECT_EQ(member_of(cs::codec::read_settings_json(slurp(file())).value(), "trailingCaptureMs"), "99");

  // Unsettled notices keep the store from being released.
  auto refused = release_settings_store(std::move(report.store));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().error, (StoreWriteError{WriteKind::Storage, "not_idle"}));
  settle(*refused.error().store, applied->notices);
  ASSERT_TRUE(release_settings_store(std::move(refused.error().store)));
  EXPECT_EQ(read_owner_record(dir.path() / "settings.owner.json"), (OwnerRecordState{1, true}));
}

TEST_F(SettingsStore, AnOlderFileThatWouldPermitDiagnosticsIsHeldUntilFinished) {
  put(file(), "{\"schemaVersion\": 7, \"privacyMode\": true}");
  const std::string before = slurp(file());
  SettingsLoadReport report = open();
  ASSERT_TRUE(report.first_save);
  ASSERT_TRUE(std::holds_alternative<AwaitingAdmission>(*report.first_save));
  const AwaitingAdmission waiting = std::get<AwaitingAdmission>(*report.first_save);
  EXPECT_FALSE(waiting.diagnostics_blocked);
  EXPECT_EQ(slurp(file()), before);

  DesktopSettingsStore& store = *report.store;
  const SettingsValue held = store.effective_settings();
  EXPECT_EQ(diagnostics_blocked_in(held), "true");
  EXPECT_EQ(member_of(held, "telemetryEnabled"), "false");
  EXPECT_EQ(store.apply_settings_changes(held, true, true).error().kind, WriteKind::DiagnosticsPending);

  auto finished = store.finish_settings_save(waiting.ticket);
  ASSERT_TRUE(finished) << finished.error().text;
  ASSERT_EQ(finished->notices.size(), 2u);
  EXPECT_EQ(finished->notices[0].what, (std::variant<DiagnosticsPermission, PendingRetention>(PendingRetention{30})));
  EXPECT_EQ(finished->notices[1].what,
            (std::variant<DiagnosticsPermission, PendingRetention>(DiagnosticsPermission{true})));
  EXPECT_NE(slurp(file()), before);
}

TEST_F(SettingsStore, AnOlderFileIsRewrittenAtOpeningOrLeftAloneWhenThatFails) {
  const std::string policy = cs::codec::write_settings_json_compact(cs::data_policy_to_value(cs::default_data_policy()));
  const std::string older = "{\"schemaVersion\": 9, \"soundsEnabled\": false, \"dataPolicy\": " + policy + "}";
  {
    put(file(), older);
    auto failed = open_settings_store(file(), {.fault = InjectedFault::before_rename});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->load_state, SettingsLoadState::unreadable);
    EXPECT_EQ(failed->load_message, "Couldn't read settings; the original file is unchanged: operation interrupted");
    EXPECT_EQ(member_of(failed->store->effective_settings(), "productAnalyticsEnabled"), "false");
    EXPECT_EQ(slurp(file()), older);
    close_settings_store(std::move(failed->store));
  }
  SettingsLoadReport report = open();
  EXPECT_EQ(report.load_state, SettingsLoadState::migrated);
  EXPECT_FALSE(report.first_save);
  const SettingsValue on_disk = cs::codec::read_settings_json(slurp(file())).value();
  EXPECT_EQ(member_of(on_disk, "schemaVersion"), "10");
  EXPECT_EQ(member_of(on_disk, "soundsEnabled"), "false");
}

// Fails its first publication, then publishes like a rename would.
class FlakyPublisher : public SettingsPublisher {
 public:
  IoResult<void> publish(const fs::path& target, std::string_view bytes) override {
    if (calls_++ == 0) return std::unexpected(IoError{IoErrorKind::StorageFull, std::nullopt});
    put(target, std::string(bytes));
    return {};
  }

 private:
  int calls_ = 0;
};

TEST_F(SettingsStore, AFailedSaveKeepsTheStagedBytesAndTheNextSaveClearsTheMessage) {
  FlakyPublisher publisher;
  SettingsLoadReport report = open({.publisher = &publisher});
  DesktopSettingsStore& store = *report.store;
  ASSERT_TRUE(store.apply_settings_changes(with(store.effective_settings(), "soundsEnabled",
                                                SettingsValue::boolean(false)), true, true));
  auto failed = store.save_settings();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (StoreWriteError{WriteKind::Storage, "no storage space"}));
  EXPECT_EQ(store.store_issues(), (std::vector<std::pair<std::string, std::string>>{
                                      {"save", "Couldn't save settings: no storage space"}}));
  EXPECT_FALSE(fs::exists(file()));

  auto saved = store.save_settings();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::holds_alternative<Committed>(*saved));
  EXPECT_TRUE(store.store_issues().empty());
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(SettingsStore, InjectedFaultsNeverDamageTheFile) {
  for (InjectedFault fault : {InjectedFault::before_write, InjectedFault::before_rename}) {
    TempDir here;
    const fs::path f = here.path() / "settings.json";
    {
      auto clean = open_settings_store(f);
      ASSERT_TRUE(clean);
      change(*clean->store, "petSize", SettingsValue::number("128"));
      ASSERT_TRUE(release_settings_store(std::move(clean->store)));
    }
    const std::string before = slurp(f);
    auto report = open_settings_store(f, {.fault = fault});
    ASSERT_TRUE(report);
    DesktopSettingsStore& store = *report->store;
    auto applied = store.apply_settings_changes(
        with(store.effective_settings(), "soundsEnabled", SettingsValue::boolean(false)), true, true);
    ASSERT_TRUE(applied);
    auto saved = store.save_settings();
    ASSERT_FALSE(saved);
    EXPECT_EQ(slurp(f), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 3);
  }
}

// Saves from inside its own publication, as code called back during a save might.
class ReenteringPublisher : public SettingsPublisher {
 public:
  DesktopSettingsStore* store = nullptr;
  std::optional<StoreWriteError> inner;
  IoResult<void> publish(const fs::path& target, std::string_view bytes) override {
    if (auto nested = store->save_settings(); !nested) inner = nested.error();
    put(target, std::string(bytes));
    return {};
  }
};

TEST_F(SettingsStore, ASaveReenteredOnTheSameThreadFailsInsteadOfDeadlocking) {
  ReenteringPublisher publisher;
  SettingsLoadReport report = open({.publisher = &publisher});
  publisher.store = report.store.get();
  DesktopSettingsStore& store = *report.store;
  ASSERT_TRUE(store.apply_settings_changes(with(store.effective_settings(), "soundsEnabled",
                                                SettingsValue::boolean(false)), true, true));
  ASSERT_TRUE(store.save_settings());
  ASSERT_TRUE(publisher.inner);
  EXPECT_EQ(*publisher.inner, (StoreWriteError{WriteKind::Storage, "reentrant_publication"}));
}

TEST_F(SettingsStore, SettlingAnUnknownNoticeChangesNothing) {
  put(file(), "{\"schemaVersion\": 7, \"privacyMode\": true}");
  SettingsLoadReport report = open();
  auto finished = report.store->finish_settings_save(std::get<AwaitingAdmission>(*report.first_save).ticket);
  ASSERT_TRUE(finished);
  report.store->settle_store_notice(999);
  auto refused = release_settings_store(std::move(report.store));
  ASSERT_FALSE(refused);
  settle(*refused.error().store, finished->notices);
  EXPECT_TRUE(release_settings_store(std::move(refused.error().store)));
}

// Child: opens the store and saves changing values until it is killed at a random moment.
int saving_child(const std::string& path) {
  auto report = open_settings_store(path);
  if (!report) return 3;
  testing::kill_self_within(std::chrono::microseconds(30'000));
  DesktopSettingsStore& store = *report->store;
  const std::string long_text(4'000, 'w');
  for (int n = 1;; ++n) {
    SettingsValue proposal = store.effective_settings();
    json_object_set(proposal, "trailingCaptureMs", SettingsValue::number(std::to_string(n % 1'000)));
    json_object_set(proposal, "styleInstructions", SettingsValue::string(long_text.substr(0, n % 4'000)));
    if (!store.apply_settings_changes(proposal, true, true)) return 4;
    if (!store.save_settings()) return 5;
  }
}
const base::test_child::Job kSavingChild("settings_store_saver", saving_child);

TEST_F(SettingsStore, AWriterKilledAtRandomPointsAlwaysLeavesAWholeSettingsFile) {
  SettingsLoadReport first = open();
  change(*first.store, "soundsEnabled", SettingsValue::boolean(false));
  ASSERT_TRUE(release_settings_store(std::move(first.store)));
  for (int round = 0; round < 10; ++round) {
    const int status = base::test_child::run("settings_store_saver", file().string());
    ASSERT_FALSE(exit_code(status) >= 3 && exit_code(status) <= 5) << "child failed: " << status;
    SettingsLoadReport report = open();
    ASSERT_TRUE(report.store);
    EXPECT_EQ(report.load_state, SettingsLoadState::current) << "round " << round;
    EXPECT_TRUE(report.recovered);
    EXPECT_EQ(member_of(report.store->effective_settings(), "soundsEnabled"), "false");
    close_settings_store(std::move(report.store));
  }
}

}  // namespace
}  // namespace zuvo::desktop::settings::store
