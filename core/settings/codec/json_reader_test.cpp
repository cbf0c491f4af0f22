#include "core/settings/codec/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/codec/json_writer.h"

namespace zuvo::core::settings::codec {
namespace {

// The value as compact text, or "error <code>" / "limit <code>".
std::string outcome(std::string_view input, std::size_t max_bytes = kSettingsDocumentMaxBytes) {
  const auto v = read_json_document(input, max_bytes);
  if (!v) {
    return std::string(v.error().limit ? "limit " : "error ") + std::string(v.error().code_text());
  }
  return write_settings_json_compact(*v);
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: " << testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(outcome(c.input), c.expected);
  }
}

TEST(ReadSettingsJson, DocumentShape) {
  check_table({
      {"", "error syntax"},
      {" \t\r\n", "error syntax"},
      {" { } ", "{}"},
      {"\r\n[ ]\n", "[]"},
      {"\xEF\xBB\xBF{}", "error bom"},
      {"\xEF\xBB\xBF", "error bom"},
      {"\xEF\xBB", "error utf8"},
      {"{} \xFF", "error utf8"},  // UTF-8 is checked before the grammar
      {"// note\n{}", "error syntax"},
      {"/* note */ {}", "error syntax"},
      {"{} // note", "error trailing_bytes"},
      {"{}{}", "error trailing_bytes"},
      {"1 2", "error trailing_bytes"},
      {"\f1", "error syntax"},  // form feed is not JSON whitespace
      {"\xC2\xA0" "1", "error syntax"},
  });
}

TEST(ReadSettingsJson, Containers) {
  check_table({
      {"[1,2]", "[1,2]"},
      {"[ 1 , 2 ]", "[1,2]"},
      {"[1,]", "error syntax"},
      {"[,1]", "error syntax"},
      {"[1 2]", "error syntax"},
      {"[1", "error syntax"},
      {"[", "error syntax"},
      {"]", "error syntax"},
      {"{\"a\":1,}", "error syntax"},
      {"{,}", "error syntax"},
      {"{\"a\" 1}", "error syntax"},
      {"{\"a\":}", "error syntax"},
      {"{a:1}", "error syntax"},
      {"{'a':1}", "error syntax"},
      {"{\"a\":1", "error syntax"},
      {"{\"a\":1 \"b\":2}", "error syntax"},
      {"{", "error syntax"},
      {"[01]", "error syntax"},
      {"{\"b\":1,\"a\":2}", "{\"b\":1,\"a\":2}"},  // document order, not sorted
      {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
  });
}

TEST(ReadSettingsJson, LiteralsAndNumbers) {
  check_table({
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {"tru", "error syntax"},
      {"nul", "error syntax"},
      {"True", "error syntax"},
      {"truex", "error trailing_bytes"},
      {"NaN", "error syntax"},
      {"Infinity", "error syntax"},
      {"-Infinity", "error number"},
      {"+1", "error syntax"},
      {".5", "error syntax"},
      {"01", "error trailing_bytes"},
      {"-01", "error trailing_bytes"},
      {"1.", "error number"},
      {"1.e5", "error number"},
      {"1e", "error number"},
      {"1e+", "error number"},
      {"1E-", "error number"},
      {"-", "error number"},
      {"-a", "error number"},
      {"- 1", "error number"},
      {"[1.]", "error number"},
      {"0x10", "error trailing_bytes"},
      // Number text is kept byte for byte.
      {"-0", "-0"},
      {"1E+2", "1E+2"},
      {"1.50", "1.50"},
      {"0.0", "0.0"},
      {"-0.0e-0", "-0.0e-0"},
      {"1e400", "1e400"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"[0,-1,2.5e10]", "[0,-1,2.5e10]"},
  });
}

TEST(ReadSettingsJson, Strings) {
  check_table({
      {"\"abc\"", "\"abc\""},
      {"\"abc", "error unterminated_string"},
      {"\"", "error unterminated_string"},
      {"\"a\tb\"", "error control_character"},
      {"\"a\nb\"", "error control_character"},
      {std::string_view("\"a\0b\"", 5), "error control_character"},
      {"\"a\\tb\"", "\"a\\tb\""},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\u0022\\\\/\\b\\f\\n\\r\\t\""},
      {"\"\\x\"", "error escape"},
      {"\"\\'\"", "error escape"},
      {"\"\\", "error escape"},
      {"\"\\u12\"", "error escape"},
      {"\"\\u12G4\"", "error escape"},
      {"\"\\U0041\"", "error escape"},
      {"\"\\u00e9\\u00E9\"", "\"\\u00E9\\u00E9\""},
      {"\"\\u0000\"", "\"\\u0000\""},
      {"\"\x7F\"", "\"\\u007F\""},
      {"\"\xC3\xA9\"", "\"\\u00E9\""},
      {"\"\\uD83D\\uDE00\"", "\"\\uD83D\\uDE00\""},
      {"\"\xF0\x9F\x98\x80\"", "\"\\uD83D\\uDE00\""},
      {"\"\\uDE00\"", "error lone_surrogate"},
      {"\"\\uD83D\"", "error lone_surrogate"},
      {"\"\\uD83D", "error lone_surrogate"},
      {"\"\\uD83Dx\"", "error lone_surrogate"},
      {"\"\\uD83D\\n\"", "error lone_surrogate"},
      {"\"\\uD83D\\u0041\"", "error lone_surrogate"},
      {"\"\\uD83D\\uD83D\"", "error lone_surrogate"},
      {"\"\\uD83D\\uDE0\"", "error escape"},
      // Invalid UTF-8 anywhere refuses the whole document.
      {"\"\xC0\xAF\"", "error utf8"},
      {"\"\xE0\x80\x80\"", "error utf8"},
      {"\"\xED\xA0\x80\"", "error utf8"},
      {"\"\xF4\x90\x80\x80\"", "error utf8"},
      {"\"\xF5\x80\x80\x80\"", "error utf8"},
      {"\"\x80\"", "error utf8"},
      {"\"\xC3\"", "error utf8"},
      {"\"\xE2\x82\"", "error utf8"},
  });
}

TEST(ReadSettingsJson, EscapedNulIsKept) {
  const auto v = read_settings_json("\"a\\u0000b\"");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->as_string(), std::string("a\0b", 3));
}

TEST(ReadSettingsJson, NestingLimit) {
  EXPECT_EQ(outcome(repeat("[", 64) + repeat("]", 64)), repeat("[", 64) + repeat("]", 64));
  // The 65th bracket is refused whatever follows it.
  EXPECT_EQ(outcome(repeat("[", 65) + repeat("]", 65)), "limit depth");
  EXPECT_EQ(outcome(repeat("[", 65)), "limit depth");
  EXPECT_EQ(outcome(repeat("[", 65) + "x"), "limit depth");
  EXPECT_EQ(outcome(repeat("[", 64) + "x"), "error syntax");
  EXPECT_EQ(outcome(repeat("{\"a\":", 64) + "1" + repeat("}", 64)),
            repeat("{\"a\":", 64) + "1" + repeat("}", 64));
  EXPECT_EQ(outcome(repeat("{\"a\":", 64) + "{}" + repeat("}", 64)), "limit depth");
  EXPECT_EQ(outcome(repeat("[{\"a\":", 32) + "[]" + repeat("}]", 32)), "limit depth");
  // Scalars inside the 64th level are fine: only containers count.
  EXPECT_EQ(outcome(repeat("[", 64) + "1" + repeat("]", 64)),
            repeat("[", 64) + "1" + repeat("]", 64));
}

TEST(ReadSettingsJson, DocumentSizeLimit) {
  // A string padded to exactly the limit.
  const std::string exact = "\"" + std::string(kSettingsDocumentMaxBytes - 2, 'x') + "\"";
  ASSERT_EQ(exact.size(), 262'144u);
  const auto v = read_settings_json(exact);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_string()->size(), 262'142u);

  const std::string padded = exact + " ";
  EXPECT_EQ(outcome(padded), "limit document_bytes");
  // The size is refused before anything else is looked at.
  EXPECT_EQ(outcome("\xEF\xBB\xBF" + std::string(kSettingsDocumentMaxBytes, '\xFF')),
            "limit document_bytes");
  EXPECT_EQ(outcome("[1]", 2), "limit document_bytes");
  EXPECT_EQ(outcome("[1]", 3), "[1]");
  EXPECT_EQ(outcome("", 0), "error syntax");
}

TEST(ReadSettingsJson, DuplicateMembersKeptInOrder) {
  const auto v = read_settings_json("{\"a\":1,\"a\":2}");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->as_object()->size(), 2u);
  EXPECT_EQ((*v->as_object())[1].name, "a");
  EXPECT_EQ(*(*v->as_object())[1].value.number_text(), "2");
  EXPECT_EQ(*json_object_get(*v, "a")->number_text(), "1");
}

TEST(ReadSettingsJson, EscapedNamesAreDecoded) {
  const auto v = read_settings_json("{\"\\u0061b\":true}");
  ASSERT_TRUE(v);
  ASSERT_NE(json_object_get(*v, "ab"), nullptr);
  EXPECT_TRUE(*json_object_get(*v, "ab")->as_bool());
}

}  // namespace
}  // namespace zuvo::core::settings::codec
