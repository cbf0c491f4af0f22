#include "core/dictation_socket/terminal/control_message.h"

#include <gtest/gtest.h>

namespace zuvo::core::dictation_socket {
namespace {

using nlohmann::json;

TEST(ControlMessage, KindsAndDecodedMembers) {
  auto partial = read_control_message(
      json::parse(R"({"type":"partial","confirmedPrefix":"Hel","volatileTail":7,"isFinal":true,"terminalSnapshot":"yes"})"));
  EXPECT_EQ(partial.kind, ControlKind::partial);
  EXPECT_EQ(partial.confirmed_prefix, "Hel");
  EXPECT_EQ(partial.volatile_tail, "");
  EXPECT_TRUE(partial.is_final);
  EXPECT_FALSE(partial.is_snapshot);
  EXPECT_EQ(partial.object["confirmedPrefix"], "Hel");

  const std::pair<const char*, ControlKind> kinds[] = {
      {R"({"type":"ready"})", ControlKind::ready},   {R"({"type":"final","text":"x"})", ControlKind::final},
      {R"({"type":"error"})", ControlKind::error},   {R"({"type":"receipt"})", ControlKind::other},
      {R"({"type":"Final"})", ControlKind::other},   {R"({"type":1})", ControlKind::other},
      {R"(["final"])", ControlKind::other},
  };
  for (const auto& [text, kind] : kinds) EXPECT_EQ(read_control_message(json::parse(text)).kind, kind) << text;
}

TEST(ControlMessage, ErrorWellFormed) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"type":"error","error":{"type":"t","code":"c","message":"m"}})", true},
      {R"({"type":"error","error":{"type":"t","code":"c","message":null}})", false},
      {R"({"type":"error","error":{"type":"t","code":"c"}})", false},
      {R"({"type":"error","error":"boom"})", false},
      {R"({"type":"error"})", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(read_control_message(json::parse(text)).well_formed, ok) << text;
}

TEST(ControlMessage, CodeText) {
  const std::pair<json, std::optional<std::string>> cases[] = {
      {"gpt-4o.mini/v1:a@b_c", "gpt-4o.mini/v1:a@b_c"},
      {"  padded\t", "padded"},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {"   ", std::nullopt},
      {"two words", std::nullopt},
      {"caf\xc3\xa9", std::nullopt},
      {5, std::nullopt},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(read_code_text(json{{"m", value}}, "m"), want) << value;
  EXPECT_EQ(read_code_text(json::object(), "m"), std::nullopt);
  EXPECT_EQ(read_code_text(json::array(), "m"), std::nullopt);
}

TEST(ControlMessage, WholeNumber) {
  const std::pair<json, WholeNumber> cases[] = {
      {json(1), {true, 1}},
      {json(1.0), {true, 1}},
      {json(1.5), {false, 1}},
      {json(-3), {true, 0}},
      {json(-2.0), {true, 0}},
      {json(9007199254740991ULL), {true, 9007199254740991ULL}},
      {json(9007199254740992ULL), {false, 9007199254740992ULL}},
      {json(1e300), {false, 18446744073709551615ULL}},
      {json("1"), {false, 0}},
      {json(true), {false, 0}},
      {json(nullptr), {false, 0}},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(read_whole_number(value), want) << value;
}

}  // namespace
}  // namespace zuvo::core::dictation_socket
