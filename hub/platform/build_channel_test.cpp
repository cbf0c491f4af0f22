#include "hub/platform/build_channel.h"

#include <gtest/gtest.h>

#include "hub/agent/build_channel_kind.h"
#include "hub/dictation/build_channel_text.h"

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
