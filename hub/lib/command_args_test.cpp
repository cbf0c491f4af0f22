#include "hub/lib/command_args.h"

#include <array>

#include <gtest/gtest.h>

namespace zuvo::hub {
namespace {

shell::CommandCall call_with(nlohmann::json args) {
  return shell::CommandCall{.name = "shell_set_autostart", .args = std::move(args), .window_label = "main",
                            .responder = {}};
}

TEST(CommandArgs, RefusalTextsOfTheShell) {
  EXPECT_EQ(read_command_arg<bool>(call_with(nlohmann::json::object()), "on").error(),
            "command shell_set_autostart missing required key on");
  EXPECT_EQ(read_command_arg<bool>(call_with(nlohmann::json::binary({1, 2})), "on").error(),
            "command shell_set_autostart expected a value for key on but the IPC call used a bytes payload");
  EXPECT_EQ(read_command_arg<bool>(call_with({{"on", "yes"}}), "on").error(),
            "invalid args `on` for command `shell_set_autostart`: invalid type: string \"yes\", expected a boolean");
  EXPECT_TRUE(*read_command_arg<bool>(call_with({{"on", true}}), "on"));
}

TEST(CommandArgs, NumbersMustFitTheirType) {
  auto read = [](nlohmann::json v) { return read_command_arg<std::uint8_t>(call_with({{"n", v}}), "n"); };
  EXPECT_EQ(*read(255), 255);
  EXPECT_FALSE(read(256));
  EXPECT_FALSE(read(-1));
  EXPECT_FALSE(read(1.5));
  EXPECT_FALSE(read("1"));
  EXPECT_EQ(*read_command_arg<std::int64_t>(call_with({{"n", -5}}), "n"), -5);
  EXPECT_EQ(*read_command_arg<double>(call_with({{"n", 2}}), "n"), 2.0);
}

TEST(CommandArgs, OptionalArgumentsMayBeMissingOrNull) {
  EXPECT_EQ(*read_command_arg<std::optional<std::string>>(call_with(nlohmann::json::object()), "t"), std::nullopt);
  EXPECT_EQ(*read_command_arg<std::optional<std::string>>(call_with({{"t", nullptr}}), "t"), std::nullopt);
  EXPECT_EQ(*read_command_arg<std::optional<std::string>>(call_with({{"t", "x"}}), "t"), "x");
  EXPECT_FALSE(read_command_arg<std::optional<std::string>>(call_with({{"t", 3}}), "t"));
  EXPECT_EQ(*read_command_arg<std::vector<std::string>>(call_with({{"l", {"a", "b"}}}), "l"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(read_command_arg<std::vector<std::string>>(call_with({{"l", {"a", 1}}}), "l"));
}

struct Feed {
  std::string source;
  bool live = false;
};
void from_json(const nlohmann::json& j, Feed& f) {
  j.at("source").get_to(f.source);
  j.at("live").get_to(f.live);
}
constexpr std::array<std::string_view, 2> kFeedKeys{"source", "live"};
constexpr RecordShape kFeedShape{"Feed", kFeedKeys};

TEST(CommandArgs, RecordsComeAsObjectsOrAsArraysOfTheirFields) {
  const auto named = read_command_record<Feed>(call_with({{"feed", {{"source", "mic"}, {"live", true}}}}), "feed",
                                               kFeedShape);
  ASSERT_TRUE(named);
  const auto positional = read_command_record<Feed>(call_with({{"feed", {"mic", true}}}), "feed", kFeedShape);
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->source, named->source);
  EXPECT_EQ(positional->live, named->live);

  const auto short_array = read_command_record<Feed>(call_with({{"feed", {"mic"}}}), "feed", kFeedShape);
  EXPECT_EQ(short_array.error(),
            "invalid args `feed` for command `shell_set_autostart`: invalid length 1, expected struct Feed with 2 "
            "elements");
  const auto missing_field =
      read_command_record<Feed>(call_with({{"feed", {{"source", "mic"}}}}), "feed", kFeedShape);
  ASSERT_FALSE(missing_field);
  EXPECT_TRUE(missing_field.error().starts_with("invalid args `feed` for command `shell_set_autostart`: "));
}

}  // namespace
}  // namespace zuvo::hub
