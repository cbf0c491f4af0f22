#include "stt-ffi/envelope.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::stt_ffi {
namespace {

// Takes an answer text and frees it as a caller would.
std::string take(char* answer) {
  std::string text = answer;
  std::free(answer);
  return text;
}

std::string json_error(const char* argument) {
  auto read = read_json_argument(argument);
  EXPECT_TRUE(std::holds_alternative<char*>(read));
  if (!std::holds_alternative<char*>(read)) return {};
  return take(std::get<char*>(read));
}

TEST(SttEnvelope, SuccessAndErrorHaveSortedMembers) {
  EXPECT_EQ(take(stt_ok_envelope(Json{{"b", 1}, {"a", Json{{"z", 1.0}, {"Z", nullptr}}}})),
            R"({"ok":true,"result":{"a":{"Z":null,"z":1.0},"b":1}})");
  EXPECT_EQ(take(stt_error_envelope("ModelMissing", "gone", Json{{"modelId", "m"}})),
            R"({"error":{"kind":"ModelMissing","message":"gone","modelId":"m"},"ok":false})");
}

TEST(SttEnvelope, DetailsNeverOverrideKindOrMessage) {
  EXPECT_EQ(take(stt_error_envelope("Io", "m", Json{{"kind", "x"}, {"message", "y"}, {"a", true}})),
            R"({"error":{"a":true,"kind":"Io","message":"m"},"ok":false})");
  EXPECT_EQ(take(stt_error_envelope("Io", "m", Json::array({1}))),
            R"({"error":{"kind":"Io","message":"m"},"ok":false})");
}

TEST(SttEnvelope, EscapesOnlyWhatJsonNeeds) {
  const std::string message = std::string("q\"b\\/\x7f\b\t\n\f\r\x01") + '\0' + "\xc3\xa9";
  EXPECT_EQ(take(stt_error_envelope("Io", message)),
            "{\"error\":{\"kind\":\"Io\",\"message\":\"q\\\"b\\\\/\x7f\\b\\t\\n\\f\\r\\u0001\\u0000"
            "\xc3\xa9\"},\"ok\":false}");
  EXPECT_EQ(take(stt_ok_envelope(Json(std::numeric_limits<double>::infinity()))),
            R"({"ok":true,"result":null})");
}

TEST(SttEnvelope, RawNulGivesTheFixedFallback) {
  const std::string fallback =
      R"({"ok":false,"error":{"kind":"EngineFailure","message":"interior NUL"}})";
  EXPECT_EQ(fallback.size(), 70u);
  EXPECT_EQ(take(to_c_text(std::string("a\0b", 3))), fallback);
  EXPECT_EQ(take(to_c_text("plain")), "plain");
}

TEST(SttArguments, TextArgumentFaults) {
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {nullptr, "null string argument"},
      {"\xff", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"abc\xe2\x82", "invalid UTF-8: incomplete utf-8 byte sequence from index 3"},
      {"a\xe2\x82x", "invalid UTF-8: invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xed\xa0\x80", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xf0\x9f\x98x", "invalid UTF-8: invalid utf-8 sequence of 3 bytes from index 0"},
  };
  for (const auto& c : cases) {
    auto read = read_text_argument(c.text);
    ASSERT_TRUE(std::holds_alternative<char*>(read)) << c.message;
    EXPECT_EQ(take(std::get<char*>(read)),
              R"({"error":{"kind":"InvalidArgument","message":")" + c.message +
                  R"("},"ok":false})");
  }
  auto read = read_text_argument(" En \xc3\xa9 ");
  ASSERT_TRUE(std::holds_alternative<std::string_view>(read));
  EXPECT_EQ(std::get<std::string_view>(read), " En \xc3\xa9 ");
}

TEST(SttArguments, JsonArgumentFaultsCarryLineAndColumn) {
  for (const char* text : {"", "1 2", "{\"a\":1,}", "[1,\n 2", "'x'"}) {
    const auto answer = json_error(text);
    EXPECT_NE(answer.find(R"("message":"invalid JSON: )"), std::string::npos) << text;
    EXPECT_NE(answer.find(" column "), std::string::npos) << text;
    EXPECT_NE(answer.find(" at line "), std::string::npos) << text;
  }
  EXPECT_NE(json_error("[1,\n 2").find("at line 2 column"), std::string::npos);
}

TEST(SttArguments, JsonNestingLimitIs127) {
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(std::holds_alternative<Json>(read_json_argument(nested(127).c_str())));
  EXPECT_NE(json_error(nested(128).c_str()).find("invalid JSON: "), std::string::npos);
  // Brackets inside strings do not nest.
  const std::string quoted = "\"" + std::string(200, '[') + "\"";
  EXPECT_TRUE(std::holds_alternative<Json>(read_json_argument(quoted.c_str())));
}

TEST(SttArguments, JsonKeepsLastRepeatedMemberAndIntegerKinds) {
  auto read = read_json_argument(" {\"a\":1,\"a\":18446744073709551615,\"b\":-3,\"c\":1e2}\n");
  ASSERT_TRUE(std::holds_alternative<Json>(read));
  const auto& value = std::get<Json>(read);
  EXPECT_TRUE(value["a"].is_number_unsigned());
  EXPECT_EQ(value["a"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(value["b"].is_number_integer());
  EXPECT_TRUE(value["c"].is_number_float());
}

TEST(SttGuard, FaultBecomesEngineFailure) {
  EXPECT_EQ(take(guard_export([]() -> char* { throw std::logic_error("broken"); })),
            R"({"error":{"kind":"EngineFailure","message":"panic across FFI boundary"},"ok":false})");
  EXPECT_EQ(take(guard_export([] { return to_c_text("x"); })), "x");
}

}  // namespace
}  // namespace zuvo::stt_ffi
