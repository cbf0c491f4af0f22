// The settings commands through the real platform router, against a real
// settings file under a temporary home.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/lock_file.h"
#include "base/test_child.h"
#include "desktop/settings/store/settings_store.h"
#include "hub/lib/routes/routers.h"
#include "hub/lib/routes/routes_test_support.h"
#include "hub/platform/settings/settings_store.h"
#include "testing/temp_home.h"

namespace zuvo::hub {
namespace {

namespace fs = std::filesystem;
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

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::settings_open(shared_app())); }
  void TearDown() override { platform::settings_close(); }

  fs::path settings_file() const { return home_.data() / "com.zuvo.routestest" / "settings.json"; }

  // Routes the call and waits for its answer, which comes from the command runtime.
  shell::CommandAnswer call(std::string name, json args = json::object()) {
    auto answered = std::make_shared<std::promise<shell::CommandAnswer>>();
    shell::Responder responder(name, [answered](shell::CommandAnswer a) { answered->set_value(std::move(a)); });
    shell::CommandCall command{name, std::move(args), "main", std::move(responder)};
    EXPECT_TRUE(route_platform_command(shared_app(), command));
    return answered->get_future().get();
  }
  shell::CommandAnswer set(json changes) { return call("platform_settings_set", {{"changes", std::move(changes)}}); }

  std::size_t settings_events() const {
    std::size_t n = 0;
    for (const auto& e : shared_app().emitted("main")) n += e.name == "platform://settings";
    return n;
  }
  json last_event() const {
    json payload;
    for (const auto& e : shared_app().emitted("main")) {
      if (e.name == "platform://settings") payload = e.payload;
    }
    return payload;
  }

  testing::TempHome home_;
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

  ASSERT_TRUE(platform::settings_open(shared_app()));
  const platform::SettingsView view = platform::settings_view();
  EXPECT_EQ(platform::settings_view_json(view),
            (json{{"available", false}, {"readOnly", true}, {"issue", nullptr}, {"values", json::object()}}));
  EXPECT_EQ(platform::settings_read_value("appearance"), std::nullopt);
  EXPECT_TRUE(platform::settings_read_only());
  EXPECT_FALSE(platform::settings_diagnostics_permitted());
  auto write = platform::settings_apply_local({{"appearance", "dark"}});
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), (platform::SettingsWriteError{"storage", "settings are not available"}));
  EXPECT_FALSE(fs::exists(file));

  std::ofstream(file.string() + ".done").put('1');
  EXPECT_EQ(child.get(), 0);
  platform::settings_close();  // nothing to close
}

}  // namespace
}  // namespace zuvo::hub
