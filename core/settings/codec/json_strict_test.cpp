#include "core/settings/codec/json_strict.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::settings::codec {
namespace {

// "ok <position>" or "error <code>" / "limit <code>"; the counters must always
// come back to where they started.
std::string outcome(std::string_view input) {
  StrictCursor cursor{input, 0, 0, 0};
  const auto r = check_json_strict(cursor, 0);
  EXPECT_EQ(cursor.open_member_bytes, 0u);
  EXPECT_EQ(cursor.open_member_count, 0u);
  if (!r) {
    return std::string(r.error().limit ? "limit " : "error ") + std::string(r.error().code_text());
  }
  return "ok " + std::to_string(cursor.position);
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// An object with `count` distinct names of `length` bytes each (length >= 5).
std::string object_of_names(std::size_t count, std::size_t length) {
  std::string out = "{";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    std::string name = std::to_string(i);
    name.resize(length, 'n');
    out += "\"" + name + "\":0";
  }
  return out + "}";
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(CheckJsonStrict, GrammarAsTheReader) {
  const std::vector<Case> cases = {
      {"", "error syntax"},
      {"  ", "error syntax"},
      {" {} ", "ok 3"},
      {"[1,2] x", "ok 5"},  // what follows is the caller's
      {"01", "ok 1"},
      {"[01]", "error syntax"},
      {"[1,]", "error syntax"},
      {"{\"a\":1,}", "error syntax"},
      {"{a:1}", "error syntax"},
      {"+1", "error syntax"},
      {"1.", "error number"},
      {"-", "error number"},
      {"-0", "ok 2"},
      {"1E+2", "ok 4"},
      {"tru", "error syntax"},
      {"null", "ok 4"},
      {"\"abc", "error unterminated_string"},
      {"\"a\tb\"", "error control_character"},
      {"\"\\x\"", "error escape"},
      {"\"\\u12\"", "error escape"},
      {"\"\\uDE00\"", "error lone_surrogate"},
      {"\"\\uD83D\"", "error lone_surrogate"},
      {"\"\\uD83D\\uDE00\"", "ok 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(outcome(c.input), c.expected);
  }
}

TEST(CheckJsonStrict, Utf8InsideAndOutsideStrings) {
  const std::vector<Case> cases = {
      {"\"\xC3\xA9\"", "ok 4"},
      {"\"\xF0\x9F\x98\x80\"", "ok 6"},
      {"\"\xEF\xBF\xBF\"", "ok 5"},
      {"\"\x7F\"", "ok 3"},
      {"\"\xC3\"", "error utf8"},
      {"\"\xC3", "error utf8"},  // input ends inside a sequence
      {"\"\xC0\xAF\"", "error utf8"},
      {"\"\xC1\xBF\"", "error utf8"},
      {"\"\xE0\x9F\xBF\"", "error utf8"},
      {"\"\xED\xA0\x80\"", "error utf8"},
      {"\"\xF0\x8F\xBF\xBF\"", "error utf8"},
      {"\"\xF4\x90\x80\x80\"", "error utf8"},
      {"\"\xF5\x80\x80\x80\"", "error utf8"},
      {"\"\xFF\"", "error utf8"},
      {"\"\x80\"", "error utf8"},
      {"{\"\xC3\":1}", "error utf8"},
      // Outside strings a byte from 0x80 is simply not grammar.
      {"\xC3\xA9", "error syntax"},
      {"\xEF\xBB\xBF{}", "error syntax"},
      {"[1,\xC2\xA0" "2]", "error syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(outcome(c.input), c.expected);
  }
}

TEST(CheckJsonStrict, DuplicateMembers) {
  const std::vector<Case> cases = {
      {"{\"a\":1,\"a\":2}", "error duplicate_member"},
      {"{\"a\":1,\"\\u0061\":2}", "error duplicate_member"},
      {"{\"\\u00e9\":1,\"\xC3\xA9\":2}", "error duplicate_member"},
      {"{\"a\":1,\"A\":2}", "ok 13"},
      {"{\"a\":{\"a\":1}}", "ok 13"},
      {"[{\"a\":1},{\"a\":1}]", "ok 17"},
      {"{\"a\":[{\"b\":1,\"b\":2}]}", "error duplicate_member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(outcome(c.input), c.expected);
  }
}

TEST(CheckJsonStrict, NestingLimit) {
  EXPECT_EQ(outcome(repeat("[", 64) + repeat("]", 64)), "ok 128");
  EXPECT_EQ(outcome(repeat("[", 65) + repeat("]", 65)), "limit depth");
  EXPECT_EQ(outcome(repeat("{\"a\":", 64) + "{}" + repeat("}", 64)), "limit depth");
}

TEST(CheckJsonStrict, MemberNameLength) {
  const std::string n4096(4096, 'a');
  EXPECT_EQ(outcome("{\"" + n4096 + "\":1}"), "ok " + std::to_string(4096 + 6));
  EXPECT_EQ(outcome("{\"" + n4096 + "a\":1}"), "limit member_length");
  // Refused as soon as the name grows past the limit, even before it is closed.
  EXPECT_EQ(outcome("{\"" + n4096 + "a"), "limit member_length");
  // Decoded length counts: \u0061 is one byte, \u00E9 two.
  EXPECT_EQ(outcome("{\"" + repeat("\\u0061", 4096) + "\":1}"),
            "ok " + std::to_string(4096 * 6 + 6));
  EXPECT_EQ(outcome("{\"" + repeat("\\u00E9", 2048) + "\":1}"),
            "ok " + std::to_string(2048 * 6 + 6));
  EXPECT_EQ(outcome("{\"" + repeat("\\u00E9", 2048) + "a\":1}"), "limit member_length");
  // String values have no such limit.
  EXPECT_EQ(outcome("\"" + n4096 + "a\""), "ok 4099");
}

TEST(CheckJsonStrict, OpenMemberCount) {
  EXPECT_TRUE(outcome(object_of_names(8192, 6)).starts_with("ok"));
  EXPECT_EQ(outcome(object_of_names(8193, 6)), "limit member_count");
  // Names of enclosing objects count; closed siblings do not.
  std::string nested = object_of_names(8191, 6);
  nested.pop_back();
  EXPECT_EQ(outcome(nested + ",\"z\":{\"a\":1}}"), "limit member_count");
  EXPECT_TRUE(outcome(nested + ",\"z\":[1]}").starts_with("ok"));
  EXPECT_TRUE(outcome("[" + object_of_names(8192, 6) + "," + object_of_names(8192, 6) + "]")
                  .starts_with("ok"));
}

TEST(CheckJsonStrict, OpenMemberBytes) {
  // 64 names of 4,096 bytes fill the budget exactly.
  EXPECT_TRUE(outcome(object_of_names(64, 4096)).starts_with("ok"));
  std::string full = object_of_names(64, 4096);
  full.pop_back();
  EXPECT_EQ(outcome(full + ",\"x\":1}"), "limit member_bytes");
  // An empty name adds nothing to the bytes.
  EXPECT_TRUE(outcome(full + ",\"\":1}").starts_with("ok"));
  EXPECT_EQ(outcome(full + ",\"y\":{\"x\":1}}"), "limit member_bytes");
  EXPECT_TRUE(outcome("[" + object_of_names(64, 4096) + "," + object_of_names(64, 4096) + "]")
                  .starts_with("ok"));
}

TEST(CheckJsonStrict, StartsFromTheCallersCounters) {
  StrictCursor full{"{\"a\":1}", 0, 0, kStrictOpenMemberMaxCount};
  const auto r = check_json_strict(full, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (JsonError{true, JsonErrorCode::member_count}));
  EXPECT_EQ(full.open_member_count, kStrictOpenMemberMaxCount);

  StrictCursor bytes{"{\"ab\":1}", 0, kStrictOpenMemberMaxBytes - 1, 0};
  EXPECT_EQ(check_json_strict(bytes, 0).error().code, JsonErrorCode::member_bytes);

  // A refusal deep inside nested objects leaves the counters as they were.
  StrictCursor deep{"{\"a\":{\"b\":{\"c\":tru}}}", 0, 7, 3};
  EXPECT_EQ(check_json_strict(deep, 0).error().code, JsonErrorCode::syntax);
  EXPECT_EQ(deep.open_member_bytes, 7u);
  EXPECT_EQ(deep.open_member_count, 3u);
}

TEST(CheckJsonStrict, StartsAtTheCallersPositionAndDepth) {
  StrictCursor c{"xx [1] yy", 2, 0, 0};
  ASSERT_TRUE(check_json_strict(c, 0));
  EXPECT_EQ(c.position, 6u);

  StrictCursor deep{"[[]]", 0, 0, 0};
  EXPECT_EQ(check_json_strict(deep, 63).error(), (JsonError{true, JsonErrorCode::depth}));
}

}  // namespace
}  // namespace zuvo::core::settings::codec
