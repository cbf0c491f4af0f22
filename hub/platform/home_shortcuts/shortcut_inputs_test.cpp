#include "hub/platform/home_shortcuts/shortcut_inputs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

const std::string kModes = "expected one of `hold`, `toggle`, `hybrid`";

TEST(Mode, ReadsNamesInBothForms) {
  EXPECT_EQ(read_mode("toggle").value(), Mode::toggle);
  EXPECT_EQ(read_mode(json::parse(R"({"hybrid":null})")).value(), Mode::hybrid);
  EXPECT_EQ(read_optional_mode(nullptr).value(), std::nullopt);
  EXPECT_EQ(read_optional_mode("hold").value(), Mode::hold);
}

TEST(Mode, Refusals) {
  const std::pair<const char*, std::string> cases[] = {
      {R"("Toggle")", "unknown variant `Toggle`, " + kModes},
      {R"({"hybrid":true})", "invalid type: boolean `true`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"hold":null,"toggle":null})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"false", "invalid type: boolean `false`, expected string or map"},
      {R"(["hold"])", "invalid type: sequence, expected string or map"},
      {"null", "invalid type: unit value, expected string or map"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_mode(json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  EXPECT_EQ(read_optional_mode(json::parse(R"("Hold")")).error().text(), "unknown variant `Hold`, " + kModes);
}

TEST(ShortcutInputs, DictateAndAsk) {
  EXPECT_EQ(read_dictate_input(json::parse(R"({"mode":"hold","keys":["A","B"]})")).value(),
            (DictateInput{Mode::hold, {"A", "B"}}));
  EXPECT_EQ(read_dictate_input(json::parse(R"({"mode":{"toggle":null},"keys":[],"x":1})")).value(),
            (DictateInput{Mode::toggle, {}}));
  EXPECT_EQ(read_ask_zuvo_input(json::parse(R"({"keys":[]})")).value(), (AskZuvoInput{{}, std::nullopt, false}));
  EXPECT_EQ(read_ask_zuvo_input(json::parse(R"({"keys":[],"mode":null})")).value(),
            (AskZuvoInput{{}, std::nullopt, false}));
  EXPECT_EQ(read_ask_zuvo_input(json::parse(R"([["A","B"]])")).value(), (AskZuvoInput{{"A", "B"}, std::nullopt, false}));
  EXPECT_EQ(read_ask_zuvo_input(json::parse(R"([["A"],"hybrid",true])")).value(),
            (AskZuvoInput{{"A"}, Mode::hybrid, true}));

  const std::pair<const char*, std::string> dictate[] = {
      {R"({"mode":"Hold","keys":[]})", "unknown variant `Hold`, " + kModes},
      {R"({"mode":null,"keys":[]})", "invalid type: unit value, expected string or map"},
      {R"({"keys":[]})", "missing field `mode`"},
      {R"({"mode":"hold"})", "missing field `keys`"},
      {R"(["toggle"])", "invalid length 1, expected struct DictateInput with 2 elements"},
  };
  for (const auto& [text, message] : dictate) {
    auto got = read_dictate_input(json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
  const std::pair<const char*, std::string> ask[] = {
      {R"({"keys":[],"handsFree":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({})", "missing field `keys`"},
      {R"({"keys":"A"})", "invalid type: string \"A\", expected a sequence"},
      {R"({"keys":[],"mode":7})", "invalid type: integer `7`, expected string or map"},
  };
  for (const auto& [text, message] : ask) {
    auto got = read_ask_zuvo_input(json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
}

}  // namespace
}  // namespace zuvo::hub::platform
