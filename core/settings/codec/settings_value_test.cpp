#include "core/settings/codec/settings_value.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_writer.h"

namespace zuvo::core::settings::codec {
namespace {

SettingsValue parse(std::string_view text) {
  auto v = read_settings_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : SettingsValue();
}

TEST(SettingsValueEquality, Table) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"null", "null", true},
      {"true", "true", true},
      {"true", "false", false},
      {"1", "1", true},
      {"1", "1.0", false},
      {"100", "1E2", false},
      {"-0", "0", false},
      {"1", "\"1\"", false},
      {"\"a\"", "\"\\u0061\"", true},  // compared after unescaping
      {"null", "false", false},
      {"[]", "{}", false},
      {"[1,2]", "[1,2]", true},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
      {"{\"a\":1,\"b\":2}", "{\"a\":1,\"b\":2}", true},
      {"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}", false},  // order matters
      {"{\"a\":1}", "{\"a\":1,\"a\":1}", false},
      {"{\"a\":1}", "{\"A\":1}", false},
      {"{\"a\":[{\"b\":null}]}", "{\"a\":[{\"b\":null}]}", true},
      {"{\"a\":[{\"b\":null}]}", "{\"a\":[{\"b\":false}]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(parse(c.a) == parse(c.b), c.equal);
    EXPECT_EQ(parse(c.b) == parse(c.a), c.equal);
  }
}

TEST(JsonObjectOps, GetAndHasTakeTheFirstExactMatch) {
  const SettingsValue v = parse("{\"a\":1,\"a\":2,\"B\":3}");
  ASSERT_NE(json_object_get(v, "a"), nullptr);
  EXPECT_EQ(*json_object_get(v, "a")->number_text(), "1");
  EXPECT_EQ(json_object_get(v, "b"), nullptr);
  EXPECT_TRUE(json_object_has(v, "B"));
  EXPECT_FALSE(json_object_has(v, "b"));
  EXPECT_FALSE(json_object_has(parse("[\"a\"]"), "a"));
  EXPECT_EQ(json_object_get(parse("\"a\""), "a"), nullptr);
}

TEST(JsonObjectOps, SetReplacesInPlaceOrAppends) {
  SettingsValue v = parse("{\"a\":1,\"b\":2,\"a\":3}");
  json_object_set(v, "a", SettingsValue::string("x"));
  EXPECT_EQ(write_settings_json_compact(v), "{\"a\":\"x\",\"b\":2,\"a\":3}");
  json_object_set(v, "c", SettingsValue::null());
  EXPECT_EQ(write_settings_json_compact(v), "{\"a\":\"x\",\"b\":2,\"a\":3,\"c\":null}");

  SettingsValue not_object = parse("[1]");
  json_object_set(not_object, "a", SettingsValue::null());
  EXPECT_EQ(write_settings_json_compact(not_object), "[1]");
}

TEST(JsonObjectOps, RemoveTakesTheFirstAndKeepsOrder) {
  SettingsValue v = parse("{\"a\":1,\"b\":2,\"a\":3,\"c\":4}");
  const auto removed = json_object_remove(v, "a");
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed->number_text(), "1");
  EXPECT_EQ(write_settings_json_compact(v), "{\"b\":2,\"a\":3,\"c\":4}");
  EXPECT_FALSE(json_object_remove(v, "z"));
  SettingsValue not_object = parse("1");
  EXPECT_FALSE(json_object_remove(not_object, "a"));
}

TEST(JsonObjectBoolCi, Table) {
  struct Case {
    std::string_view doc;
    std::optional<bool> expected;
  };
  const std::vector<Case> cases = {
      {"{}", false},
      {"{\"other\":true}", false},
      {"{\"privacyMode\":true}", true},
      {"{\"PRIVACYMODE\":false}", false},
      {"{\"privacymode\":true}", true},
      {"{\"privacyMode\":1}", std::nullopt},
      {"{\"privacyMode\":null}", std::nullopt},
      {"{\"privacyMode\":true,\"privacymode\":true}", std::nullopt},
      {"{\"privacyMode\":true,\"privacyMode\":true}", std::nullopt},
      {"[]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(json_object_bool_ci(parse(c.doc), "privacyMode"), c.expected);
  }
}

TEST(JsonValueAsI64, Table) {
  struct Case {
    std::string_view doc;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"-0", 0},
      {"42", 42},
      {"-42", -42},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"1E2", std::nullopt},
      {"\"1\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(json_value_as_i64(parse(c.doc)), c.expected);
  }
  // Text built in code is held to the same rule.
  EXPECT_EQ(json_value_as_i64(SettingsValue::number("+1")), std::nullopt);
  EXPECT_EQ(json_value_as_i64(SettingsValue::number("-")), std::nullopt);
  EXPECT_EQ(json_value_as_i64(SettingsValue::number("")), std::nullopt);
}

TEST(JsonEnumMemberOk, HoldOrHandsfree) {
  constexpr std::array<std::string_view, 2> kNames = {"hold", "handsfree"};
  EXPECT_TRUE(json_enum_member_ok(nullptr, kNames));
  struct Case {
    std::string_view doc;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"\"HOLD\"", true},
      {"\"handsFree\"", true},
      {"0", true},
      {"1", true},
      {"-0", true},
      {"2", false},
      {"-1", false},
      {"1.0", false},
      {"1e0", false},
      {"true", false},
      {"null", false},
      {"\"hold \"", false},
      {"\"\"", false},
      {"[\"hold\"]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    const SettingsValue v = parse(c.doc);
    EXPECT_EQ(json_enum_member_ok(&v, kNames), c.ok);
  }
}

TEST(SettingsValue, KindsAndAccessors) {
  const SettingsValue n = SettingsValue::number("1");
  EXPECT_EQ(n.kind(), SettingsKind::Number);
  EXPECT_EQ(n.as_string(), nullptr);
  EXPECT_NE(SettingsValue::number("1"), SettingsValue::string("1"));
  EXPECT_TRUE(SettingsValue().is_null());
  SettingsValue copy = parse("{\"a\":[1]}");
  const SettingsValue original = copy;
  json_object_get(copy, "a")->as_array()->push_back(SettingsValue::null());
  EXPECT_NE(copy, original);  // copies are deep
}

}  // namespace
}  // namespace zuvo::core::settings::codec
