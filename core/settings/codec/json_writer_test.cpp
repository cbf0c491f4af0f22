#include "core/settings/codec/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/codec/json_reader.h"

namespace zuvo::core::settings::codec {
namespace {

SettingsValue num(std::string text) { return SettingsValue::number(std::move(text)); }

// {"a": [1, 2], "b": {}}
SettingsValue sample() {
  return SettingsValue::object({
      {"a", SettingsValue::array({num("1"), num("2")})},
      {"b", SettingsValue::object()},
  });
}

TEST(WriteSettingsJson, PrettyWithCrlfByteForByte) {
  EXPECT_EQ(write_settings_json_pretty(sample(), true),
            "{\r\n"
            "  \"a\": [\r\n"
            "    1,\r\n"
            "    2\r\n"
            "  ],\r\n"
            "  \"b\": {}\r\n"
            "}");
}

TEST(WriteSettingsJson, PrettyWithLf) {
  EXPECT_EQ(write_settings_json_pretty(sample(), false),
            "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
}

TEST(WriteSettingsJson, Compact) {
  EXPECT_EQ(write_settings_json_compact(sample()), "{\"a\":[1,2],\"b\":{}}");
}

TEST(WriteSettingsJson, PrettyNesting) {
  const SettingsValue v = SettingsValue::array({
      SettingsValue::array({SettingsValue::null()}),
      SettingsValue::array(),
      SettingsValue::object({{"k", SettingsValue::object({{"x", SettingsValue::boolean(false)}})}}),
  });
  EXPECT_EQ(write_settings_json_pretty(v, false),
            "[\n"
            "  [\n"
            "    null\n"
            "  ],\n"
            "  [],\n"
            "  {\n"
            "    \"k\": {\n"
            "      \"x\": false\n"
            "    }\n"
            "  }\n"
            "]");
}

TEST(WriteSettingsJson, Scalars) {
  struct Case {
    SettingsValue value;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {SettingsValue::null(), "null"},
      {SettingsValue::boolean(true), "true"},
      {SettingsValue::boolean(false), "false"},
      {num("-0"), "-0"},
      {num("1E+2"), "1E+2"},
      {num("1.50"), "1.50"},
      {SettingsValue::array(), "[]"},
      {SettingsValue::object(), "{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_settings_json_compact(c.value), c.text);
    EXPECT_EQ(write_settings_json_pretty(c.value, true), c.text);
  }
}

TEST(WriteSettingsJson, StringEscapes) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const std::vector<Case> cases = {
      {"<\">&", "\"\\u003C\\u0022\\u003E\\u0026\""},
      {"'+`", "\"\\u0027\\u002B\\u0060\""},
      {"\b\t\n\f\r\\", "\"\\b\\t\\n\\f\\r\\\\\""},
      {"\x0B", "\"\\u000B\""},
      {std::string_view("\0", 1), "\"\\u0000\""},
      {"\x1F", "\"\\u001F\""},
      {"\x7F", "\"\\u007F\""},
      {"/ ~ az AZ 09 !#$%()*,-.:;=?@[]^_{|}", "\"/ ~ az AZ 09 !#$%()*,-.:;=?@[]^_{|}\""},
      {"\xC3\xA9", "\"\\u00E9\""},
      {"\xE2\x80\xA8", "\"\\u2028\""},
      {"\xEF\xBF\xBF", "\"\\uFFFF\""},
      {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},
      {"\xF4\x8F\xBF\xBF", "\"\\uDBFF\\uDFFF\""},
      // Bad UTF-8 can only come from a value built in code; it is written as U+FFFD per byte
      // so the output stays JSON.
      {"a\xFF" "b", "\"a\\uFFFDb\""},
      {"\xC3", "\"\\uFFFD\""},
      {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(write_settings_json_compact(SettingsValue::string(std::string(c.text))), c.written);
  }
}

TEST(WriteSettingsJson, NamesAreEscapedLikeStrings) {
  const SettingsValue v = SettingsValue::object({{"<\xC3\xA9>", SettingsValue::null()}});
  EXPECT_EQ(write_settings_json_compact(v), "{\"\\u003C\\u00E9\\u003E\":null}");
  EXPECT_EQ(write_settings_json_pretty(v, true), "{\r\n  \"\\u003C\\u00E9\\u003E\": null\r\n}");
}

TEST(WriteSettingsJson, ReadThenWriteKeepsNumbersAndEscapes) {
  const std::vector<std::string_view> texts = {
      "[-0,1E+2,1.50,0.0001,1e-7,123456789012345678901234567890]",
      "\"\\uD83D\\uDE00\"",
      "\"\\t\"",
      "{\"a\":1,\"a\":2,\"\\u00E9\":[true,false,null]}",
  };
  for (std::string_view text : texts) {
    const auto v = read_settings_json(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(write_settings_json_compact(*v), text);
  }
}

TEST(WriteSettingsJson, PrettyOutputReadsBackEqual) {
  const auto v = read_settings_json(
      "{\"s\":\"\\u0000\xC3\xA9\xF0\x9F\x98\x80<&>\",\"n\":[1.0,-0,{}],\"o\":{\"\":[[]]}}");
  ASSERT_TRUE(v);
  const auto back = read_settings_json(write_settings_json_pretty(*v, true));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *v);
}

}  // namespace
}  // namespace zuvo::core::settings::codec
