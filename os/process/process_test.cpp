#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "os/files/file.h"
#include "os/process/launch.h"
#include "os/process/process_facts.h"
#include "os/process/url_opener.h"
#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// When this test program is started again by relaunch(), it only writes its arguments.
const bool relaunched_child = [] {
  const char* marker = std::getenv("ZUVO_TEST_RELAUNCH_MARKER");
  if (marker == nullptr) return false;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string args(std::istreambuf_iterator<char>(cmdline), {});
  const std::string temp = std::string(marker) + ".tmp";
  std::ofstream(temp, std::ios::binary) << args;
  std::rename(temp.c_str(), marker);
  std::_Exit(0);
}();

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for a file that a detached program publishes by renaming it into place.
bool await_file(const fs::path& path) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ProcessFacts, OwnExecutableAndAdministrator) {
  auto self = own_executable_path();
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->is_absolute());
  EXPECT_EQ(self->filename(), "zuvo_os_process_test");
  EXPECT_EQ(runs_as_administrator(), ::geteuid() == 0);
}

TEST(ProcessFacts, LocaleNamesBecomeLanguageTags) {
  const std::map<std::string, std::string> cases = {
      {"en_US.UTF-8", "en-US"}, {"de_DE", "de-DE"},       {"fr", "fr"},           {"pt_br.utf8", "pt-BR"},
      {"sr_RS@latin", "sr-Latn-RS"}, {"uz_UZ@cyrillic", "uz-Cyrl-UZ"}, {"de_DE@euro", "de-DE"},
      {"es_419", "es-419"},     {"fil_PH", "fil-PH"},     {"C", ""},              {"POSIX", ""},
      {"C.UTF-8", ""},          {"", ""},                 {"e_US", ""},           {"english_US", ""},
      {"en_USA", ""},           {"en-US", ""},            {"1a_US", ""},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(locale_name_to_bcp47(name).value_or(""), tag) << name;
}

TEST(ProcessFacts, PreferredLanguagesInOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, {"fr-FR"}},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, {"it-IT"}},
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "de_AT:de:en_GB:bad-entry::en"}}, {"de-AT", "de", "en-GB", "en"}},
      // As gettext does: LANGUAGE means nothing in the "C" locale.
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, {}},
      {{{"LANGUAGE", "de"}}, {}},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(preferred_ui_languages(env_of(c.env)), c.want);
}

TEST(ProcessFacts, UserLocale) {
  EXPECT_EQ(user_locale(env_of({})), std::nullopt);
  EXPECT_EQ(user_locale(env_of({{"LANG", "en_US.UTF-8"}})), "en-US");
  EXPECT_EQ(user_locale(env_of({{"LANG", "en_US"}, {"LC_TIME", "de_CH"}})), "de-CH");
  EXPECT_EQ(user_locale(env_of({{"LC_ALL", "nl_NL"}, {"LC_TIME", "de_CH"}})), "nl-NL");
  EXPECT_EQ(user_locale(env_of({{"LANG", "C"}})), std::nullopt);
}

TEST(ProcessFacts, TimeZoneFromTzThenLocaltimeThenTimezoneFile) {
  TempDir dir;
  const fs::path zoneinfo = dir.path() / "zoneinfo";
  const fs::path etc = dir.path() / "etc";
  fs::create_directories(zoneinfo / "Europe");
  fs::create_directories(zoneinfo / "posix" / "Asia");
  fs::create_directories(etc);
  std::ofstream(zoneinfo / "Europe" / "Berlin") << "TZif";
  std::ofstream(zoneinfo / "posix" / "Asia" / "Tokyo") << "TZif";
  std::ofstream(dir.path() / "secret") << "x";

  EXPECT_EQ(time_zone_id(env_of({}), etc, zoneinfo), "UTC");
  std::ofstream(etc / "timezone") << "  America/New_York \n";
  EXPECT_EQ(time_zone_id(env_of({}), etc, zoneinfo), "America/New_York");
  fs::create_symlink(zoneinfo / "posix" / "Asia" / "Tokyo", etc / "localtime");
  EXPECT_EQ(time_zone_id(env_of({}), etc, zoneinfo), "Asia/Tokyo");

  const std::map<std::string, std::string> tz_cases = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {(zoneinfo / "Europe" / "Berlin").string(), "Europe/Berlin"},
      {"CET-1CEST", "Asia/Tokyo"},      // a rule, not a zone name: fall back
      {"Mars/Olympus", "Asia/Tokyo"},   // not in the database
      {"../secret", "Asia/Tokyo"},      // outside the database
      {"", "Asia/Tokyo"},
  };
  for (const auto& [tz, want] : tz_cases) EXPECT_EQ(time_zone_id(env_of({{"TZ", tz}}), etc, zoneinfo), want) << tz;
}

TEST(FindProgram, SearchesPathForBareNamesOnly) {
  EXPECT_TRUE(find_program("sh"));
  EXPECT_EQ(find_program("/bin/sh"), fs::path("/bin/sh"));
  EXPECT_FALSE(find_program("zuvo-no-such-program"));
  EXPECT_FALSE(find_program("/etc/passwd"));  // not executable
  EXPECT_FALSE(find_program(""));
}

TEST(RunHidden, CapturesOutputAndExitCode) {
  auto run = run_hidden("/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}, 30s);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_EQ(run->exit_code, 3);

  auto killed = run_hidden("/bin/sh", {"-c", "kill -TERM $$"}, 30s);
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->exit_code, 128 + SIGTERM);

  auto no_input = run_hidden("cat", {}, 30s);  // input is empty, so cat ends at once
  ASSERT_TRUE(no_input);
  EXPECT_EQ(no_input->out, "");
  EXPECT_EQ(no_input->exit_code, 0);
}

TEST(RunHidden, ArgumentsReachTheProgramUnchanged) {
  TempDir dir;
  const std::vector<std::string> args = {"%s|", "a b", "$(touch " + (dir.path() / "x").string() + ")", ";", "'\"", ""};
  auto run = run_hidden("printf", args, 30s);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "a b|$(touch " + (dir.path() / "x").string() + ")|;|'\"||");
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(RunHidden, LargeOutputIsCappedAndStillDrained) {
  auto run = run_hidden("head", {"-c", "3000000", "/dev/zero"}, 60s, 1000);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out.size(), 1000u);
  EXPECT_EQ(run->exit_code, 0);
}

TEST(RunHidden, MissingProgram) {
  EXPECT_EQ(run_hidden("zuvo-no-such-program", {}, 1s).error().code, "not_found");
}

bool gone_or_zombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.empty()) return true;
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

TEST(RunHidden, TimeOutKillsTheWholeGroup) {
  TempDir dir;
  const fs::path pid_file = dir.path() / "pid";
  auto run = run_hidden("/bin/sh", {"-c", "sleep 300 & echo $! > \"$0\"; wait", pid_file.string()}, 2s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().code, "timeout");
  const std::string text = read_file(pid_file);
  ASSERT_FALSE(text.empty());
  const pid_t sleeper = std::stoi(text);
  bool ended = false;
  for (int i = 0; i < 1000 && !ended; ++i) {
    ended = gone_or_zombie(sleeper);
    if (!ended) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ended) << "the grandchild outlived the time-out";
}

TEST(SpawnDetached, RunsInItsOwnSessionWithNullInputAndNoDescriptorsOfOurs) {
  TempDir dir;
  const fs::path report = dir.path() / "report";
  File leaked(::open("/dev/null", O_RDONLY));  // deliberately without close-on-exec
  ASSERT_TRUE(leaked.is_open());
  const std::string script =
      "out=$(readlink /proc/$$/fd/1);"
      "{ cut -d' ' -f6 /proc/$$/stat; readlink /proc/$$/fd/0; echo \"$out\";"
      "  if [ -e /proc/$$/fd/" + std::to_string(leaked.native()) + " ]; then echo leaked; else echo clean; fi;"
      "} > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"";
  ASSERT_TRUE(spawn_detached("/bin/sh", {"-c", script, report.string()}));
  // The middle process has been reaped and the program is not our child: nothing to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(await_file(report));
  std::istringstream lines(read_file(report));
  std::string session, in, out, fds;
  std::getline(lines, session);
  std::getline(lines, in);
  std::getline(lines, out);
  std::getline(lines, fds);
  EXPECT_NE(session, std::to_string(::getsid(0)));
  EXPECT_EQ(in, "/dev/null");
  EXPECT_EQ(out, "/dev/null");
  EXPECT_EQ(fds, "clean");
}

TEST(SpawnDetached, ReportsProgramsThatCannotStart) {
  TempDir dir;
  EXPECT_EQ(spawn_detached("zuvo-no-such-program", {}).error().code, "not_found");
  const fs::path bad = dir.path() / "not-a-program";
  std::ofstream(bad) << "\x7f" "ELF garbage";
  fs::permissions(bad, fs::perms::owner_all);
  auto started = spawn_detached(bad.string(), {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().code, "spawn_failed");
}

TEST(Relaunch, StartsOwnExecutableWithTheArguments) {
  TempDir dir;
  const fs::path marker = dir.path() / "relaunched";
  ::setenv("ZUVO_TEST_RELAUNCH_MARKER", marker.c_str(), 1);
  auto started = relaunch({"--background", "two words"});
  ::unsetenv("ZUVO_TEST_RELAUNCH_MARKER");
  ASSERT_TRUE(started) << started.error().message;
  ASSERT_TRUE(await_file(marker));
  const std::string args = read_file(marker);
  EXPECT_NE(args.find(std::string("--background\0two words\0", 23)), std::string::npos);
}

TEST(UrlOpener, RecordsAddressesInOrderAndRefusesOthers) {
  RecordingUrlOpener opener;
  ASSERT_TRUE(opener.open_url("https://example.com/a?b=c"));
  ASSERT_TRUE(opener.open_url("mailto:someone@example.com"));
  for (std::string_view bad : {"--help", "example.com", "", ":x", "1http://x", "https://x\ny"}) {
    EXPECT_EQ(opener.open_url(bad).error().code, "invalid_url") << bad;
  }
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://example.com/a?b=c", "mailto:someone@example.com"}));
}

class SystemUrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", bin_.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }
  TempDir bin_;
  std::string saved_path_;
};

TEST_F(SystemUrlOpenerTest, WithoutXdgOpenItIsUnavailable) {
  EXPECT_EQ(make_system_url_opener()->open_url("https://example.com").error().code, "unavailable");
}

TEST_F(SystemUrlOpenerTest, HandsTheAddressToXdgOpenAsOneArgument) {
  const fs::path got = bin_.path() / "got";
  std::ofstream(bin_.path() / "xdg-open") << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " << got.string()
                                          << ".tmp && /bin/mv " << got.string() << ".tmp " << got.string() << "\n";
  fs::permissions(bin_.path() / "xdg-open", fs::perms::owner_all);
  const std::string url = "https://example.com/?q=a b;$(x)";
  ASSERT_TRUE(make_system_url_opener()->open_url(url));
  ASSERT_TRUE(await_file(got));
  EXPECT_EQ(read_file(got), "1|" + url + "|");
}

}  // namespace
}  // namespace zuvo::os
