#include "hub/shell/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/shell/app_builder.h"
#include "hub/shell/shell_test_support.h"
#include "testing/temp_home.h"

namespace zuvo::hub::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(SingleInstanceTest, LaunchMessageRoundTrip) {
  const SecondLaunch launch{{"zuvo", "--background", "with space", "zuvo://sign-in?code=\xC3\xA9"}, "/home/u"};
  const std::string line = encode_second_launch(launch);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(decode_second_launch(line), launch);

  // Arguments need not be UTF-8; they still travel.
  auto odd = decode_second_launch(encode_second_launch({{"bad\xFF"}, "/"}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->argv[0], "bad\xEF\xBF\xBD");

  for (const char* bad : {"", "[]", R"({"argv":"x","cwd":"/"})", R"({"argv":[1],"cwd":"/"})", R"({"argv":[]})"}) {
    EXPECT_EQ(decode_second_launch(bad).error().code, "invalid_request") << bad;
  }
  EXPECT_EQ(single_instance_name("com.zuvo.hub"), "com.zuvo.hub.instance");
  EXPECT_EQ(single_instance_name("../x y"), "_.._x_y.instance");
}

TEST(SingleInstanceTest, LaterLaunchInTheSameUserSessionIsForwarded) {
  zuvo::testing::TempHome home;
  Recorder<SecondLaunch> launches;
  AppBuilder first_builder(test_config());
  first_builder.single_instance({"zuvo"}, [&](App& app, std::vector<std::string> argv, std::string cwd) {
    EXPECT_TRUE(app.is_main_thread());
    launches.add({std::move(argv), std::move(cwd)});
  });
  auto first = first_builder.build();
  ASSERT_TRUE(first) << first.error().message;
  LoopThread loop(*first);

  AppBuilder second_builder(test_config());
  second_builder.single_instance({"zuvo", "--background"}, [](App&, auto, auto) { FAIL(); });
  auto second = second_builder.build();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, "forwarded");
  ASSERT_TRUE(launches.wait_for_count(1));
  EXPECT_EQ(launches.values()[0], (SecondLaunch{{"zuvo", "--background"}, fs::current_path().string()}));

  // Once the first has ended, the name is free again.
  first->exit(0);
  ASSERT_EQ(loop.wait_exit(), 0);
  AppBuilder third_builder(test_config());
  third_builder.single_instance({"zuvo"}, [](App&, auto, auto) {});
  EXPECT_TRUE(third_builder.build());
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(SingleInstanceTest, SecondProcessForwardsItsArgumentsAndFolderToTheFirst) {
  zuvo::testing::TempHome home;  // children inherit its XDG_RUNTIME_DIR
  zuvo::testing::TempDir first_dir;
  zuvo::testing::TempDir second_dir;
  const std::string out = (home.root() / "received.json").string();
  const std::string probe = ZUVO_SHELL_PROBE;
  const std::string id = "com.zuvo.probe";

  const std::string first_cmd = "cd " + quoted(first_dir.path().string()) + " && exec " + quoted(probe) +
                                " " + quoted(id) + " " + quoted(out) + " first";
  FILE* first = ::popen(first_cmd.c_str(), "r");
  ASSERT_NE(first, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, first), nullptr);
  ASSERT_STREQ(line, "ready\n");

  const std::vector<std::string> args = {"--background", "with space", "it's", "\xC3\xBCn\xC3\xAF"};
  std::string second_cmd = "cd " + quoted(second_dir.path().string()) + " && " + quoted(probe) + " " +
                           quoted(id) + " " + quoted(out);
  for (const auto& a : args) second_cmd += " " + quoted(a);
  second_cmd += " >/dev/null";
  EXPECT_EQ(std::system(second_cmd.c_str()), 0) << "the second launch forwards and exits 0";
  EXPECT_EQ(::pclose(first), 0) << "the first got the launch and exited 0";

  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  const json got = json::parse(text.str(), nullptr, false);
  ASSERT_TRUE(got.is_object()) << text.str();
  const auto argv = got["argv"].get<std::vector<std::string>>();
  ASSERT_EQ(argv.size(), 3 + args.size());
  EXPECT_EQ(std::vector<std::string>(argv.begin() + 3, argv.end()), args);
  EXPECT_EQ(fs::path(got["cwd"].get<std::string>()), fs::canonical(second_dir.path()));
}

}  // namespace
}  // namespace zuvo::hub::shell
