#include "hub/lib/command_args.h"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "hub/lib/command_answer.h"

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

namespace zuvo::hub {
namespace {

namespace codec = core::settings::codec;
using nlohmann::json;

TEST(SettingValues, EmptyChangesGiveAnEmptyList) {
  auto values = collect_setting_values({});
  ASSERT_TRUE(values);
  EXPECT_TRUE(values->empty());
}

TEST(SettingValues, ListsKeepTheirOrderAndObjectsComeInAscendingKeyOrder) {
  auto from_list = setting_changes_from_json(json::parse(R"([["zeta", 1], ["alpha", true], ["mid", "x"]])"));
  ASSERT_TRUE(from_list);
  auto values = collect_setting_values(*from_list);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].first, "zeta");
  EXPECT_EQ((*values)[0].second, codec::SettingsValue::number("1"));
  EXPECT_EQ((*values)[1].second, codec::SettingsValue::boolean(true));
  EXPECT_EQ((*values)[2].second, codec::SettingsValue::string("x"));

  auto from_object = setting_changes_from_json(json::parse(R"({"zeta": 1, "alpha": [1.5, null], "mid": {"b": 2, "a": -3}})"));
  ASSERT_TRUE(from_object);
  values = collect_setting_values(*from_object);
  ASSERT_TRUE(values);
  std::vector<std::string> keys;
  for (const auto& [key, value] : *values) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "mid", "zeta"}));
  EXPECT_EQ((*values)[0].second, codec::SettingsValue::array({codec::SettingsValue::number("1.5"),
                                                              codec::SettingsValue::null()}));
  EXPECT_EQ((*values)[1].second, codec::SettingsValue::object({{"a", codec::SettingsValue::number("-3")},
                                                               {"b", codec::SettingsValue::number("2")}}));
}

TEST(SettingValues, OneUnusableValueRefusesTheWholeList) {
  // The third value cannot be stored: nothing of the first two comes back.
  const SettingChanges changes{{"a", json(1)},
                               {"b", json("two")},
                               {"c", json(std::numeric_limits<double>::infinity())},
                               {"d", json(4)}};
  auto values = collect_setting_values(changes);
  ASSERT_FALSE(values);
  EXPECT_EQ(values.error().to_json().dump(), R"({"code":"invalid_request","message":"a value is not JSON"})");
  EXPECT_FALSE(collect_setting_values({{"blob", json::binary({1, 2})}}));
  EXPECT_FALSE(collect_setting_values({{"deep", json::array({json::object({{"x", NAN}})})}}));
}

TEST(SettingValues, MalformedChangeListsAreRefusedWithTheReadersReason) {
  for (const char* text : {R"("x")", R"([["only-key"]])", R"([[1, 2]])", R"([{"k": 1}])", "3"}) {
    EXPECT_FALSE(setting_changes_from_json(json::parse(text))) << text;
  }
}

TEST(AnswerRecords, MembersComeInDeclaredOrderCompactly) {
  EXPECT_EQ(answer_record_text(AgentConnectionStatus{"Connected", std::nullopt, "ok"}),
            R"({"title":"Connected","detail":null,"tone":"ok"})");
  EXPECT_EQ(answer_record_text(AgentConnectionStatus{"Offline", "Check the network", "warn"}),
            R"({"title":"Offline","detail":"Check the network","tone":"warn"})");
  EXPECT_EQ(answer_record_text(ShareButtonState{"Share", "Anyone with the link", true}),
            R"({"label":"Share","help":"Anyone with the link","shared":true})");
}

}  // namespace
}  // namespace zuvo::hub
