// The settings commands through the real platform router, against a real
// settings file under a temporary home.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/lock_file.h"
#include "base/test_child.h"
#include "core/settings/codec/json_reader.h"
#include "desktop/settings/store/settings_store.h"
#include "hub/lib/routes/routers.h"
#include "hub/lib/routes/routes_test_support.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/stage_log/stage_log.h"
#include "testing/temp_home.h"

namespace zuvo::hub {
namespace {

namespace fs = std::filesystem;
using core::settings::codec::SettingsValue;
using nlohmann::json;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Child: holds the writer lock of the settings file `arg` until "<arg>.done" appears.
int hold_writer_lock(const std::string& arg) {
  auto lock = base::LockFile::try_lock(desktop::settings::store::writer_lock_path(arg));
  if (!lock) return 1;
  std::ofstream(arg + ".ready").put('1');
  for (int i = 0; i < 1200 && !fs::exists(arg + ".done"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return 0;
}
const base::test_child::Job kHoldLock("settings_hold_writer_lock", hold_writer_lock);

// The service keeps the first application handle it is given, so every test shares one.
shell::App& shared_app() {
  static shell::App app = make_test_app();
  return app;
}

std::size_t settings_events() {
  std::size_t n = 0;
  for (const auto& e : shared_app().emitted("main")) n += e.name == "platform://settings";
  return n;
}

// Each list handed to the account-sync queue, as "key=value;...".
class RecordingQueue : public platform::PendingSettingsQueue {
 public:
  void start_pending_settings_push(const platform::AccountSettingChanges& changes) override {
    std::string text;
    for (const auto& [key, value] : changes) text += key + "=" + platform::settings_value_to_json(value).dump() + ";";
    std::lock_guard lock(mu_);
    lists_.push_back(std::move(text));
  }
  std::vector<std::string> lists() const {
    std::lock_guard lock(mu_);
    return lists_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lists_;
};

// Each consent call with the number of settings events sent before it.
class RecordingConsent : public platform::DiagnosticsConsent {
 public:
  void crash_reports_apply_consent() override { record("crash_reports"); }
  void analytics_set_consent() override { record("analytics"); }
  std::vector<std::pair<std::string, std::size_t>> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  void record(std::string what) {
    std::lock_guard lock(mu_);
    calls_.emplace_back(std::move(what), settings_events());
  }
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::size_t>> calls_;
};

// Publishes by writing the target, or fails as a full disk would while `failing` is set.
class SwitchablePublisher : public desktop::settings::store::SettingsPublisher {
 public:
  std::atomic<bool> failing{false};
  desktop::settings::store::IoResult<void> publish(const fs::path& target, std::string_view bytes) override {
    if (failing) {
      return std::unexpected(desktop::settings::store::IoError{desktop::settings::store::IoErrorKind::StorageFull,
                                                               std::nullopt});
    }
    std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
    return {};
  }
};

// A fresh stage log for one test; text() waits for the lines queued so far.
class StageLog {
 public:
  StageLog() { EXPECT_TRUE(platform::stage_log_open(dir_.path())); }
  std::string text() const {
    platform::stage_log_flush(std::chrono::seconds(10));
    return slurp(dir_.path() / platform::kStageLogFileName);
  }
  bool has(std::string_view stage, std::string_view detail) const {
    return text().find("  " + std::string(stage) + "  " + std::string(detail) + "\n") != std::string::npos;
  }

 private:
  testing::TempDir dir_;
};

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::settings_connect({queue_, consent_});
    ASSERT_TRUE(platform::settings_open(shared_app()));
  }
  void TearDown() override {
    platform::settings_close();
    platform::settings_connect({});
  }

  fs::path settings_file() const { return home_.data() / "com.zuvo.routestest" / "settings.json"; }
  // Opens the same folder again, saving through `publisher_`.
  void reopen_with_publisher() {
    platform::settings_close();
    ASSERT_TRUE(platform::settings_open_in(shared_app(), settings_file().parent_path(), false,
                                           {.publisher = &publisher_}));
  }

  // Routes the call and waits for its answer, which comes from the command runtime.
  shell::CommandAnswer call(std::string name, json args = json::object()) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall command{name, std::move(args), "main", std::move(responder)};
    EXPECT_TRUE(route_platform_command(shared_app(), command));
    return answered->get_future().get();
  }
  shell::CommandAnswer set(json changes) { return call("platform_settings_set", {{"changes", std::move(changes)}}); }

  json last_event() const {
    json payload;
    for (const auto& e : shared_app().emitted("main")) {
      if (e.name == "platform://settings") payload = e.payload;
    }
    return payload;
  }

  testing::TempHome home_;
  StageLog stage_log_;
  SwitchablePublisher publisher_;  // outlives every store opened with it: closed in TearDown
  std::shared_ptr<RecordingQueue> queue_ = std::make_shared<RecordingQueue>();
  std::shared_ptr<RecordingConsent> consent_ = std::make_shared<RecordingConsent>();
};

json refusal(std::string_view code, std::string_view message) { return {{"code", code}, {"message", message}}; }

TEST_F(SettingsCommands, GetShowsTheFreshDocumentWithoutWritingIt) {
  // A new install writes its file at the first change, not at opening.
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_TRUE(fs::exists(desktop::settings::store::writer_lock_path(settings_file())));
  EXPECT_TRUE(platform::settings_fresh_install());
  const auto answer = call("platform_settings_get");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["available"], true);
  EXPECT_EQ(answer.value["readOnly"], false);
  EXPECT_EQ(answer.value["issue"], nullptr);
  EXPECT_EQ(answer.value["values"]["appearance"], "system");
  // Only what the front end may change is shown.
  for (const char* hidden : {"dataPolicy", "schemaVersion", "productAnalyticsEnabled", "hasSeenOnboarding",
                             "localSttModel"}) {
    EXPECT_FALSE(answer.value["values"].contains(hidden)) << hidden;
  }
}

TEST_F(SettingsCommands, SetSavesTheFileAnswersTheViewAndSendsIt) {
  const std::size_t before = settings_events();
  const auto answer = set({{"appearance", "dark"}, {"soundsEnabled", false}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["values"]["appearance"], "dark");
  EXPECT_EQ(answer.value["values"]["soundsEnabled"], false);
  EXPECT_EQ(platform::settings_read_value("appearance"), json("dark"));

  const std::string text = slurp(settings_file());
  EXPECT_NE(text.find("\"appearance\": \"dark\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"soundsEnabled\": false"), std::string::npos) << text;

  ASSERT_EQ(settings_events(), before + 1);
  EXPECT_EQ(last_event(), answer.value);

  // The same change again leaves the document as it is: no event.
  ASSERT_TRUE(set({{"appearance", "dark"}}).ok);
  EXPECT_EQ(settings_events(), before + 1);

  // A later process sees the saved value.
  platform::settings_close();
  ASSERT_TRUE(platform::settings_open(shared_app()));
  EXPECT_FALSE(platform::settings_fresh_install());
  EXPECT_EQ(platform::settings_read_value("appearance"), json("dark"));
}

TEST_F(SettingsCommands, RefusalsChangeNothingAndSendNothing) {
  struct Case {
    json changes;
    json answer;
  };
  const Case cases[] = {
      {{{"dataPolicy", json::object()}}, refusal("not_allowed", "dataPolicy cannot be changed here")},
      {{{"schemaVersion", 10}}, refusal("not_allowed", "schemaVersion cannot be changed here")},
      {{{"productAnalyticsEnabled", true}}, refusal("not_allowed", "productAnalyticsEnabled cannot be changed here")},
      {{{"hasSeenOnboarding", true}}, refusal("not_allowed", "hasSeenOnboarding cannot be changed here")},
      {{{"localSttModel", "base"}}, refusal("not_allowed", "localSttModel cannot be changed here")},
      {{{"noSuchKey", 1}}, refusal("not_allowed", "noSuchKey cannot be changed here")},
      // One refused key among valid ones: nothing of the list is applied.
      {{{"appearance", "dark"}, {"dataPolicy", nullptr}}, refusal("not_allowed", "dataPolicy cannot be changed here")},
      {{{"appearance", 5}}, refusal("invalid", "not a valid value for appearance")},
      {{{"appearance", std::string(300'000, 'a')}}, refusal("invalid_request", "a value is not JSON")},
  };
  ASSERT_TRUE(set({{"soundsEnabled", false}}).ok);
  const std::string file_before = slurp(settings_file());
  const std::size_t events_before = settings_events();
  for (const Case& c : cases) {
    const auto answer = set(c.changes);
    EXPECT_FALSE(answer.ok) << c.changes;
    EXPECT_EQ(answer.value, c.answer) << c.changes;
  }
  EXPECT_EQ(slurp(settings_file()), file_before);
  EXPECT_EQ(settings_events(), events_before);
  EXPECT_EQ(platform::settings_read_value("appearance"), json("system"));

  const auto missing = call("platform_settings_set", json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.value.is_string()) << missing.value;
}

TEST_F(SettingsCommands, HubSubsystemsMayWriteWhatTheFrontEndMayNot) {
  const std::size_t before = settings_events();
  auto empty = platform::settings_apply_local({});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->changed);
  EXPECT_EQ(settings_events(), before);

  auto onboarding = platform::settings_apply_local({{"hasSeenOnboarding", true}});
  ASSERT_TRUE(onboarding) << onboarding.error().message;
  EXPECT_TRUE(onboarding->changed);
  EXPECT_EQ(platform::settings_read_value("hasSeenOnboarding"), json(true));
  EXPECT_EQ(settings_events(), before + 1);

  auto policy = platform::settings_apply_local({{"dataPolicy", json::object()}});
  ASSERT_FALSE(policy);
  EXPECT_EQ(policy.error(), (platform::SettingsWriteError{"not_allowed", "dataPolicy cannot be changed here"}));
}

TEST_F(SettingsCommands, DeveloperBuildsShowAndChangeEngineChoices) {
  platform::settings_close();
  ASSERT_TRUE(platform::settings_open_in(shared_app(), settings_file().parent_path(), true));
  const auto view = call("platform_settings_get");
  EXPECT_TRUE(view.value["values"].contains("localSttModel")) << view.value;
  const auto answer = set({{"localSttModel", view.value["values"]["localSttModel"]}});
  EXPECT_TRUE(answer.ok) << answer.value;
}

TEST_F(SettingsCommands, RetrySavesWhatTheStoreHolds) {
  const auto answer = call("platform_settings_retry");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["available"], true);
}

TEST_F(SettingsCommands, WritesOfThisPcGoToTheAccountQueueOnlyWhenTheyWereTaken) {
  const auto first = set({{"appearance", "dark"}, {"petSize", 256}});
  ASSERT_TRUE(first.ok) << first.value;
  // Unchanged still counts: the queue decides what waits for the account.
  ASSERT_TRUE(set({{"appearance", "dark"}}).ok);
  ASSERT_FALSE(set({{"appearance", "light"}, {"dataPolicy", nullptr}}).ok);
  ASSERT_FALSE(set({{"appearance", 5}}).ok);

  ASSERT_TRUE(platform::settings_apply_and_queue({{"hasSeenOnboarding", true}}));
  ASSERT_TRUE(platform::settings_apply_local({{"soundsEnabled", false}}));
  auto not_json = platform::settings_apply_and_queue({{"appearance", std::string(300'000, 'a')}});
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error(), (platform::SettingsWriteError{"invalid_request", "a value is not JSON"}));
  auto refused = platform::settings_apply_and_queue({{"schemaVersion", 10}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, "not_allowed");

  EXPECT_EQ(queue_->lists(), (std::vector<std::string>{"appearance=\"dark\";petSize=256;", "appearance=\"dark\";",
                                                       "hasSeenOnboarding=true;"}));
}

TEST_F(SettingsCommands, AccountChangesTakeOnlySyncedPreferencesAndTheReadAloudKeys) {
  const std::size_t before = settings_events();
  auto applied = platform::settings_apply_account(
      {{"appearance", SettingsValue::string("dark")}, {"readAloudVoice", SettingsValue::string("Nova")}});
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_TRUE(applied->changed);
  EXPECT_EQ(settings_events(), before + 1);
  EXPECT_EQ(platform::settings_read_value("readAloudVoice"), json("Nova"));

  const std::pair<const char*, SettingsValue> refused[] = {
      {"petSize", SettingsValue::number("200")},        // device setting
      {"hasSeenOnboarding", SettingsValue::boolean(true)},  // hub only
      {"dataPolicy", SettingsValue::object()},
  };
  for (const auto& [key, value] : refused) {
    auto answer = platform::settings_apply_account({{"soundsEnabled", SettingsValue::boolean(false)}, {key, value}});
    ASSERT_FALSE(answer) << key;
    EXPECT_EQ(answer.error(), (platform::SettingsWriteError{"not_allowed", std::string(key) + " cannot be changed here"}));
  }
  EXPECT_EQ(platform::settings_read_value("soundsEnabled"), json(true));
  EXPECT_EQ(settings_events(), before + 1);
  EXPECT_TRUE(queue_->lists().empty());

  // A change from the account is not recorded as an edit made on this PC; one from the front end is.
  ASSERT_TRUE(set({{"soundsEnabled", false}}).ok);
  const auto stored = core::settings::codec::read_settings_json(slurp(settings_file()));
  ASSERT_TRUE(stored);
  const SettingsValue* revisions = core::settings::codec::json_object_get(*stored, "syncLocalEditRevisions");
  ASSERT_NE(revisions, nullptr);
  EXPECT_NE(core::settings::codec::json_object_get(*revisions, "soundsEnabled"), nullptr);
  EXPECT_EQ(core::settings::codec::json_object_get(*revisions, "appearance"), nullptr);
}

TEST_F(SettingsCommands, SignOutPutsTheAccountSettingsBackToTheirDefaults) {
  const std::size_t before = settings_events();
  platform::settings_on_sign_out();
  EXPECT_EQ(settings_events(), before);
  EXPECT_EQ(stage_log_.text().find("sign-out"), std::string::npos);

  const auto first = set({{"appearance", "dark"}, {"soundsEnabled", false}, {"readAloudSpeed", 1.5}, {"petSize", 256}});
  ASSERT_TRUE(first.ok) << first.value;
  platform::settings_on_sign_out();
  EXPECT_TRUE(stage_log_.has("settings", "sign-out: 3 synced settings back to their defaults saved=yes"))
      << stage_log_.text();
  EXPECT_EQ(settings_events(), before + 2);
  EXPECT_EQ(last_event()["values"]["appearance"], "system");
  EXPECT_EQ(platform::settings_read_value("soundsEnabled"), json(true));
  EXPECT_EQ(platform::settings_read_value("readAloudSpeed"), json(1));
  EXPECT_EQ(platform::settings_read_value("petSize"), json(256));
  EXPECT_NE(slurp(settings_file()).find("\"appearance\": \"system\""), std::string::npos);
  // Sign-out is not a change of this PC: nothing goes to the account.
  EXPECT_EQ(queue_->lists().size(), 1u);
}

TEST_F(SettingsCommands, AChangeThatIsNotSavedIsShownAndSavedByARetry) {
  reopen_with_publisher();
  publisher_.failing = true;
  const std::size_t before = settings_events();
  const auto answer = set({{"appearance", "dark"}});
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, refusal("not_saved", "the change is shown but not saved yet"));
  ASSERT_EQ(settings_events(), before + 1);
  EXPECT_EQ(last_event()["values"]["appearance"], "dark");
  EXPECT_EQ(last_event()["issue"], "Couldn't save settings: no storage space");
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_TRUE(queue_->lists().empty());

  EXPECT_EQ(call("platform_settings_retry").value, refusal("not_saved", "the change is shown but not saved yet"));
  EXPECT_EQ(settings_events(), before + 2);

  publisher_.failing = false;
  const auto retried = call("platform_settings_retry");
  ASSERT_TRUE(retried.ok) << retried.value;
  EXPECT_EQ(retried.value["issue"], nullptr);
  EXPECT_EQ(settings_events(), before + 3);
  EXPECT_NE(slurp(settings_file()).find("\"appearance\": \"dark\""), std::string::npos);
  EXPECT_TRUE(consent_->calls().empty());
}

TEST_F(SettingsCommands, CloseWithAnUnsavedChangeClosesAllTheSame) {
  reopen_with_publisher();
  publisher_.failing = true;
  ASSERT_FALSE(set({{"appearance", "dark"}}).ok);
  platform::settings_close();
  EXPECT_TRUE(stage_log_.has("settings close", "pending")) << stage_log_.text();

  // The files are free again; the change was never written.
  ASSERT_TRUE(platform::settings_open(shared_app()));
  EXPECT_EQ(platform::settings_read_value("appearance"), json("system"));
  platform::settings_close();
  EXPECT_TRUE(stage_log_.has("settings close", "clean")) << stage_log_.text();
  ASSERT_TRUE(platform::settings_open(shared_app()));
}

TEST_F(SettingsCommands, ADiagnosticsChangeReappliesTheConsentsBeforeTheEvent) {
  // An older file whose rewrite would permit diagnostics waits for admission; its first save fails.
  platform::settings_close();
  std::ofstream(settings_file(), std::ios::binary) << "{\"schemaVersion\": 7, \"privacyMode\": true}";
  publisher_.failing = true;
  ASSERT_TRUE(platform::settings_open_in(shared_app(), settings_file().parent_path(), false,
                                         {.publisher = &publisher_}));
  EXPECT_FALSE(platform::settings_policy_allows_diagnostics());
  EXPECT_EQ(set({{"appearance", "dark"}}).value,
            refusal("unavailable", "diagnostics settings are waiting for report storage"));

  publisher_.failing = false;
  const std::size_t before = settings_events();
  ASSERT_TRUE(call("platform_settings_retry").ok);
  EXPECT_EQ(consent_->calls(), (std::vector<std::pair<std::string, std::size_t>>{{"crash_reports", before},
                                                                                 {"analytics", before}}));
  EXPECT_EQ(settings_events(), before + 1);
  EXPECT_TRUE(platform::settings_policy_allows_diagnostics());
  EXPECT_TRUE(platform::settings_diagnostics_permitted());

  // Later changes leave the permission as it is.
  ASSERT_TRUE(set({{"appearance", "dark"}}).ok);
  EXPECT_EQ(consent_->calls().size(), 2u);
}

TEST(SettingsCommandsReadOnly, ANewerSchemaIsReadButNeverWritten) {
  testing::TempHome home;
  const fs::path file = home.data() / "com.zuvo.routestest" / "settings.json";
  fs::create_directories(file.parent_path());
  const std::string newer = "{\"schemaVersion\": 99, \"appearance\": \"dark\"}";
  std::ofstream(file, std::ios::binary) << newer;
  ASSERT_TRUE(platform::settings_open(shared_app()));

  EXPECT_TRUE(platform::settings_read_only());
  EXPECT_EQ(platform::settings_read_value("appearance"), json("dark"));
  EXPECT_TRUE(platform::settings_view().read_only);
  auto write = platform::settings_apply_local({{"appearance", "light"}});
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), (platform::SettingsWriteError{"read_only", "settings are read-only"}));
  auto retry = platform::settings_write(false, {}, true);
  ASSERT_FALSE(retry);
  EXPECT_EQ(retry.error().kind, "read_only");
  StageLog stage_log;
  platform::settings_on_sign_out();
  EXPECT_TRUE(stage_log.has("settings", "sign-out: 1 synced settings back to their defaults saved=no"))
      << stage_log.text();
  platform::settings_close();
  EXPECT_EQ(slurp(file), newer);
}

TEST(SettingsCommandsBusy, AnotherProcessHoldingTheFilesLeavesTheHubWithoutSettings) {
  testing::TempHome home;
  const fs::path file = home.data() / "com.zuvo.routestest" / "settings.json";
  fs::create_directories(file.parent_path());
  auto child = std::async(std::launch::async,
                          [&] { return base::test_child::run("settings_hold_writer_lock", file.string()); });
  while (!fs::exists(file.string() + ".ready")) {
    ASSERT_NE(child.wait_for(std::chrono::milliseconds(10)), std::future_status::ready) << "the child ended early";
  }

  StageLog stage_log;
  ASSERT_TRUE(platform::settings_open(shared_app()));
  EXPECT_TRUE(stage_log.has("settings open", "state=unavailable")) << stage_log.text();
  const platform::SettingsView view = platform::settings_view();
  EXPECT_EQ(platform::settings_view_json(view),
            (json{{"available", false}, {"readOnly", true}, {"issue", nullptr}, {"values", json::object()}}));
  EXPECT_EQ(platform::settings_read_value("appearance"), std::nullopt);
  EXPECT_TRUE(platform::settings_read_only());
  EXPECT_FALSE(platform::settings_diagnostics_permitted());
  auto write = platform::settings_apply_local({{"appearance", "dark"}});
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), (platform::SettingsWriteError{"storage", "settings are not available"}));
  auto account = platform::settings_apply_account({{"appearance", SettingsValue::string("dark")}});
  ASSERT_FALSE(account);
  EXPECT_EQ(account.error().kind, "storage");
  platform::settings_on_sign_out();
  EXPECT_EQ(stage_log.text().find("sign-out"), std::string::npos);
  EXPECT_FALSE(fs::exists(file));

  std::ofstream(file.string() + ".done").put('1');
  EXPECT_EQ(child.get(), 0);
  platform::settings_close();  // nothing to close
}

}  // namespace
}  // namespace zuvo::hub
