#include "hub/platform/build_channel.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/agent/build_channel_kind.h"
#include "hub/dictation/build_channel_text.h"
#include "hub/platform/stage_log/stage_log.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

using agent::BuildChannelKind;

TEST(BuildChannel, NormalizesTheBuiltText) {
  struct Case {
    bool debug;
    std::optional<std::string_view> text;
    const char* channel;
  };
  const Case cases[] = {
      {false, "beta", "beta"},       {false, "Beta", "beta"},         {false, "STABLE", "stable"},
      {false, "developer", "developer"}, {false, "Development", "development"},
      {false, "Canary", "internal"}, {false, " beta", "internal"},     {false, std::nullopt, "internal"},
      {false, "", "internal"},       {true, "beta", "development"},   {true, std::nullopt, "development"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dictation::normalize_build_channel_text(c.debug, c.text), c.channel)
        << (c.text ? *c.text : "<none>");
  }
}

TEST(BuildChannel, KindOfAChannelText) {
  struct Case {
    std::optional<std::string_view> text;
    BuildChannelKind kind;
  };
  const Case cases[] = {
      {"canary", BuildChannelKind::developer},  {"internal", BuildChannelKind::developer},
      {" Developer\n", BuildChannelKind::developer}, {"development", BuildChannelKind::developer},
      {"beta", BuildChannelKind::beta},         {" BETA ", BuildChannelKind::beta},
      {"stable", BuildChannelKind::release},    {"", BuildChannelKind::release},
      {std::nullopt, BuildChannelKind::release}, {"dev", BuildChannelKind::release},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agent::build_channel_kind(c.text), c.kind) << (c.text ? *c.text : "<none>");
  }
}

TEST(BuildChannel, ComputedOnceAndKeptWhateverTheEnvironmentSaysLater) {
  const std::string first = build_channel();
  ::setenv("ZUVO_HUB_BUILD_CHANNEL", first == "stable" ? "beta" : "stable", 1);
  EXPECT_EQ(build_channel(), first);
  EXPECT_EQ(&build_channel(), &build_channel());
  ::unsetenv("ZUVO_HUB_BUILD_CHANNEL");
}

}  // namespace
}  // namespace zuvo::hub::platform

namespace zuvo::hub::platform {
namespace {

TEST(ProcessFacts, AdministratorFactIsAskedOnceWhateverTheThreads) {
  testing::TempDir dir;
  ASSERT_TRUE(stage_log_open(dir.path()));
  std::vector<std::thread> threads;
  std::atomic<int> yes{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (runs_as_administrator()) ++yes;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(yes == 0 || yes == 8);
  stage_log_flush(std::chrono::seconds(5));
  std::ifstream in(dir.path() / std::string(kStageLogFileName));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t lines = 0;
  const std::string line = "  computer control  runs as administrator: the device agent will refuse\n";
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, yes == 8 ? 1u : 0u) << text;
}

}  // namespace
}  // namespace zuvo::hub::platform
