#include "hub/lib/process_entry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::hub {
namespace {

struct RoadCase {
  std::vector<std::string> args;
  StartRoad road;
};

TEST(ChooseStartRoad, OnlyTheFirstArgumentExactlyDecides) {
  const RoadCase cases[] = {
      {{"hub"}, StartRoad::normal},
      {{}, StartRoad::normal},
      {{"hub", "--verify-localization"}, StartRoad::verify_localization},
      {{"hub", "--zuvo-stt-worker"}, StartRoad::speech_worker},
      {{"hub", "--zuvo-stt-worker", "--verify-localization", "x"}, StartRoad::speech_worker},
      {{"hub", "--verify-localization", "--zuvo-stt-worker"}, StartRoad::verify_localization},
      {{"hub", "--background", "--verify-localization"}, StartRoad::normal},
      {{"hub", "--VERIFY-LOCALIZATION"}, StartRoad::normal},
      {{"hub", "--verify-localization=1"}, StartRoad::normal},
      {{"hub", " --zuvo-stt-worker"}, StartRoad::normal},
      {{"hub", std::string("--zuvo-stt-worker\0", 18)}, StartRoad::normal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_start_road(c.args), c.road) << ::testing::PrintToString(c.args);
  }
}

// The real executable, started as the system would start it.
int run_hub(const std::vector<std::string>& args) {
  std::string command = ZUVO_HUB_EXECUTABLE;
  for (const auto& a : args) command += " '" + a + "'";
  command += " </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HubExecutable, LocalisationCheckPassesOnTheShippedFrontEnd) {
  testing::TempHome home;
  EXPECT_EQ(run_hub({"--verify-localization"}), 0);
  EXPECT_EQ(run_hub({"--verify-localization", "--zuvo-stt-worker"}), 0);
  // The check starts nothing: no data or log folder appears.
  EXPECT_TRUE(std::filesystem::is_empty(home.data()));
  EXPECT_TRUE(std::filesystem::is_empty(home.config()));
}

TEST(HubExecutable, SpeechWorkerWithoutAnEngineEndsWithOne) {
  testing::TempHome home;
  EXPECT_EQ(run_hub({"--zuvo-stt-worker", "--ignored"}), 1);
}

TEST(HubExecutable, RestartAfterQuitInstallWithoutMarkerEndsQuietly) {
  testing::TempHome home;
  EXPECT_EQ(run_hub({"--zuvo-after-quit-install"}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.data()));
  EXPECT_TRUE(std::filesystem::is_empty(home.config()));
}


// A hub started in the background, as `make run` starts it.
class RunningHub {
 public:
  explicit RunningHub(std::vector<std::string> args = {}) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      static std::string exe = ZUVO_HUB_EXECUTABLE;
      argv.push_back(exe.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~RunningHub() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void interrupt() const { ::kill(pid_, SIGINT); }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Polls for a condition that another process brings about; gives up after a generous bound.
template <class F>
bool eventually(F condition) {
  for (int i = 0; i < 600; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::filesystem::path stage_log_of(const testing::TempHome& home) {
  return home.config() / "com.kemulan.zuvo" / "roduroz-backend.log";
}

// The stage names of the log's lines, in order.
std::vector<std::string> stages_in(const std::string& text) {
  std::vector<std::string> stages;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const auto start = line.find("  ");
    if (start == std::string::npos) continue;
    const auto stop = line.find("  ", start + 2);
    stages.push_back(line.substr(start + 2, stop == std::string::npos ? std::string::npos : stop - start - 2));
  }
  return stages;
}

bool in_order(const std::vector<std::string>& stages, const std::vector<std::string>& expected) {
  std::size_t i = 0;
  for (const auto& s : stages) {
    if (i < expected.size() && s == expected[i]) ++i;
  }
  return i == expected.size();
}

bool contains(const std::vector<std::string>& stages, const std::string& stage) {
  return std::find(stages.begin(), stages.end(), stage) != stages.end();
}

TEST(HubExecutable, NormalStartWritesItsLogsInOrderAndInterruptEndsItWithZero) {
  testing::TempHome home;
  const auto log = home.data() / "com.kemulan.zuvo" / "logs" / "hub.log";
  RunningHub hub;
  ASSERT_TRUE(eventually([&] { return read_text(log).find(" started") != std::string::npos; }));

  const auto stages = stages_in(read_text(stage_log_of(home)));
  EXPECT_TRUE(in_order(stages, {"Hub starting", "settings open", "appearance", "hub identity", "cloud services",
                                "sign-in store", "session", "sync", "leaderboard", "sync", "onboarding launch", "analytics",
                                "startup health", "attribution", "meeting session", "agent host", "remote",
                                "window start"}))
      << ::testing::PrintToString(stages);
  EXPECT_NE(read_text(stage_log_of(home)).find("  Hub starting  version="), std::string::npos);
  EXPECT_NE(read_text(stage_log_of(home)).find("  appearance  windows' theme follows Appearance system\n"),
            std::string::npos);
  // Only a developer build looks for the retired copy's login entry.
  EXPECT_EQ(read_text(log).find("start at login"), std::string::npos);

  hub.interrupt();
  EXPECT_EQ(hub.wait(), 0);
  EXPECT_NE(read_text(log).find("Hub exiting"), std::string::npos);
}

TEST(HubExecutable, StartBringsUpTheDictationThreadsAndInterruptStopsThem) {
  testing::TempHome home;
  const auto folder = home.data() / "com.kemulan.zuvo";
  std::filesystem::create_directories(folder);
  // An empty list of shortcuts wins over the older single key: the hook runs with nothing armed.
  std::ofstream(folder / "settings.json", std::ios::binary) << R"({"localHotkeyVk": 120, "localHotkeyBindings": []})";
  ::setenv("ZUVO_AUDIO_SOURCE", "scripted", 1);
  RunningHub hub;
  ::unsetenv("ZUVO_AUDIO_SOURCE");
  ASSERT_TRUE(eventually([&] { return contains(stages_in(read_text(stage_log_of(home))), "window start"); }));
  ASSERT_TRUE(eventually(
      [&] { return read_text(stage_log_of(home)).find("  local-mic hotkey  key hook installed\n") != std::string::npos; }))
      << read_text(stage_log_of(home));

  const auto text = read_text(stage_log_of(home));
  EXPECT_TRUE(in_order(stages_in(text), {"settings open", "hub identity", "local-mic hotkey", "meeting session", "window start"})) << text;
  EXPECT_NE(text.find("  local-mic hotkey  no shortcut is set\n"), std::string::npos) << text;
  for (const char* failure : {"could not start", "not started"}) {
    EXPECT_EQ(text.find(failure), std::string::npos) << failure << "\n" << text;
  }

  hub.interrupt();
  EXPECT_EQ(hub.wait(), 0);
  EXPECT_NE(read_text(home.data() / "com.kemulan.zuvo" / "logs" / "hub.log").find("Hub exiting"), std::string::npos);
}

TEST(HubExecutable, StartOpensTheSettingsAndRewritesAnOlderSettingsFile) {
  testing::TempHome home;
  const auto folder = home.data() / "com.kemulan.zuvo";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json", std::ios::binary) << R"({"appearance": "dark"})";
  RunningHub hub;
  ASSERT_TRUE(eventually([&] { return contains(stages_in(read_text(stage_log_of(home))), "window start"); }));

  const std::string settings = read_text(folder / "settings.json");
  EXPECT_NE(settings.find("\"schemaVersion\": 10"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"appearance\": \"dark\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("\r\n"), std::string::npos);
  EXPECT_NE(read_text(stage_log_of(home)).find("  settings open  state=migrated revision="), std::string::npos);
  EXPECT_NE(read_text(stage_log_of(home)).find("  appearance  windows' theme follows Appearance dark\n"),
            std::string::npos);

  hub.interrupt();
  EXPECT_EQ(hub.wait(), 0);
  // The exit released the files: the owner record says so.
  EXPECT_NE(read_text(folder / "settings.owner.json").find("\"released\":true"), std::string::npos)
      << read_text(folder / "settings.owner.json");
}

TEST(HubExecutable, SecondLaunchHandsItsArgumentsToSecondStartThenSignInCallback) {
  testing::TempHome home;
  RunningHub hub;
  ASSERT_TRUE(eventually([&] { return contains(stages_in(read_text(stage_log_of(home))), "window start"); }));

  // A later launch hands its arguments to the running hub and ends at once.
  EXPECT_EQ(run_hub({"--background", "zuvo-dev://sign-in?state=abcd&code=secret"}), 0);
  ASSERT_TRUE(eventually([&] { return contains(stages_in(read_text(stage_log_of(home))), "sign-in callback"); }));
  const auto text = read_text(stage_log_of(home));
  const auto second = text.find("  second start  shows=false\n");
  const auto callback =
      text.find("  sign-in callback  received left=zuvo-dev://sign-in keys=state,code fragment=false state_length=4 ");
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(callback, std::string::npos) << text;
  EXPECT_LT(second, callback);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  // The later launch started nothing of its own.
  const auto stages = stages_in(text);
  EXPECT_EQ(std::count(stages.begin(), stages.end(), "Hub starting"), 1);

  hub.interrupt();
  EXPECT_EQ(hub.wait(), 0);
}

TEST(HubExecutable, DeveloperBuildWithoutAccessStopsAfterSignInAndShowsTheMainWindow) {
  testing::TempHome home;
  ::setenv("ZUVO_HUB_BUILD_CHANNEL", "developer", 1);
  RunningHub hub;
  ::unsetenv("ZUVO_HUB_BUILD_CHANNEL");
  ASSERT_TRUE(eventually([&] { return contains(stages_in(read_text(stage_log_of(home))), "window show"); }));
  hub.interrupt();
  EXPECT_EQ(hub.wait(), 0);

  const auto text = read_text(stage_log_of(home));
  const auto stages = stages_in(text);
  EXPECT_TRUE(in_order(stages, {"Hub starting", "settings open", "hub identity", "cloud services", "sign-in store",
                                "window show"}))
      << text;
  for (const char* later : {"network", "session", "sync", "leaderboard", "onboarding launch", "analytics",
                            "attribution", "meeting session", "agent host", "remote", "window start"}) {
    EXPECT_FALSE(contains(stages, later)) << later;
  }
  EXPECT_NE(text.find("  window show  source=developer_sign_in "), std::string::npos) << text;
  // The shipped product name gives no login entry name: the move fails, the start goes on.
  const auto hub_log = read_text(home.data() / "com.kemulan.zuvo" / "logs" / "hub.log");
  EXPECT_NE(hub_log.find("start at login was not moved from the retired separate copy: "
                         "this build has no login entry name"),
            std::string::npos)
      << hub_log;
}

}  // namespace
}  // namespace zuvo::hub
