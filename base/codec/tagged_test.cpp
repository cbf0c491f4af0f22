#include "base/codec/tagged.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::base::codec {
namespace {

enum class CmdTag { begin, context, commit, authorize };

struct Commit {
  std::string acknowledgement;
  static constexpr std::string_view record_name = "Cmd::Commit";
  static constexpr bool struct_variant = true;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{field<&Commit::acknowledgement>("acknowledgement")};
  friend bool operator==(const Commit&, const Commit&) = default;
};

struct Authorize {
  static constexpr std::string_view record_name = "Cmd::Authorize";
  static constexpr bool struct_variant = true;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple<>{};
  friend bool operator==(const Authorize&, const Authorize&) = default;
};

struct Cmd {
  using Tag = CmdTag;
  std::variant<BodyValue, NoContent, Commit, Authorize> content;
  static constexpr EnvelopeSpec envelope{"Cmd", "action", "body"};
  friend bool operator==(const Cmd&, const Cmd&) = default;
};

}  // namespace

template <>
struct EnumTraits<CmdTag> {
  static constexpr std::array<std::string_view, 4> spellings = {"begin", "context", "commit", "authorize"};
};

namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

std::string text_error(std::string_view text) {
  auto r = read_json_text<Cmd>(text);
  return r ? std::string("<read>") : r.error().text();
}

std::string body_error(std::string_view text) {
  auto b = parse_body_value(text);
  if (!b) return "<unparsed>";
  auto r = read_body<Cmd>(*b);
  return r ? std::string("<read>") : r.error().text();
}

TEST(Envelope, FormsThatReadAlike) {
  Cmd commit{Commit{"ok"}};
  for (std::string_view in : {R"({"action":"commit","body":{"acknowledgement":"ok"}})",
                              R"({"body":{"acknowledgement":"ok"},"action":"commit"})",
                              R"( { "action" : {"commit":null} , "body" : { "acknowledgement" : "ok" } } )",
                              R"(["commit",{"acknowledgement":"ok"}])"}) {
    auto r = read_json_text<Cmd>(in);
    ASSERT_TRUE(r) << in << ": " << r.error().text();
    EXPECT_EQ(*r, commit) << in;
    auto b = read_body<Cmd>(*parse_body_value(in));
    ASSERT_TRUE(b) << in << ": " << b.error().text();
    EXPECT_EQ(*b, commit) << in;
  }
  for (std::string_view in : {R"({"action":"context"})", R"({"action":"context","body":null})",
                              R"({"body":null,"action":"context"})", R"(["context",null])"}) {
    auto r = read_json_text<Cmd>(in);
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(tag_of(*r), CmdTag::context);
  }
  auto any = read_json_text<Cmd>(R"({"body":[1,{"a":2}],"action":"begin"})");
  ASSERT_TRUE(any);
  EXPECT_EQ(write_json(*any), R"({"action":"begin","body":[1,{"a":2}]})");
  EXPECT_EQ(write_json(Cmd{NoContent{}}), R"({"action":"context"})");
  EXPECT_EQ(write_json(Cmd{Authorize{}}), R"({"action":"authorize","body":{}})");
  EXPECT_EQ(*read_json_text<Cmd>(write_json(commit)), commit);
}

TEST(Envelope, TextMessages) {
  const Case cases[] = {
      {R"({"action":"commit","body":{"acknowledgement":"ok"},"note":1})",
       R"(invalid value: string "note", expected "action" or "body" at line 1 column 57)"},
      {R"({"action":"commit","action":"commit"})", "duplicate field `action` at line 1 column 27"},
      {R"({"body":null,"body":null})", "duplicate field `body` at line 1 column 19"},
      {R"({"action":"commit"})", "missing field `body` at line 1 column 19"},
      {R"({"body":{}})", "missing field `action` at line 1 column 11"},
      {R"({})", "missing field `action` at line 1 column 2"},
      {R"({"action":"Commit"})",
       "unknown variant `Commit`, expected one of `begin`, `context`, `commit`, `authorize` at line 1 column 18"},
      {R"({"action":"context","body":0})", "invalid type: integer `0`, expected unit variant Cmd::Context at line 1 column 28"},
      {R"({"action":"context","body":{}})", "invalid type: map, expected unit variant Cmd::Context at line 1 column 27"},
      {R"({"action":"authorize","body":{"x":1}})", "unknown field `x`, there are no fields at line 1 column 33"},
      {R"({"action":"authorize","body":[]})", "invalid type: sequence, expected struct variant Cmd::Authorize at line 1 column 29"},
      {R"({"body":{"x":1},"action":"authorize"})", "unknown field `x`, there are no fields at line 1 column 37"},
      {R"({"action":"commit","body":{"acknowledgement":"a","acknowledgement":"b"}})",
       "duplicate field `acknowledgement` at line 1 column 66"},
      {R"({"action":"commit","body":{}})", "missing field `acknowledgement` at line 1 column 28"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Cmd at line 1 column 2"},
      {R"(["context"])", "invalid length 1, expected adjacently tagged enum Cmd at line 1 column 11"},
      {R"(["context",null,1])", "trailing characters at line 1 column 17"},
      {R"([{"context":null},null])", "invalid type: map, expected variant identifier at line 1 column 1"},
      {R"("context")", "invalid type: string \"context\", expected adjacently tagged enum Cmd at line 1 column 9"},
      {R"(null)", "invalid type: unit value, expected adjacently tagged enum Cmd at line 1 column 4"},
      {R"({"action":"context")", "EOF while parsing an object at line 1 column 19"},
      {R"({"body":[1,)", "EOF while parsing a value at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error(c.input), c.expected) << c.input;
}

TEST(Envelope, BufferedAndParsedValueMessages) {
  const Case cases[] = {
      {R"({"action":"commit","note":1})", R"(invalid value: string "note", expected "action" or "body")"},
      {R"({"action":"commit"})", "missing field `body`"},
      {R"({"action":"context","body":{}})", "invalid type: map, expected unit variant Cmd::Context"},
      {R"({"body":{"x":1},"action":"authorize"})", "unknown field `x`, there are no fields"},
      {R"(["context"])", "invalid length 1, expected adjacently tagged enum Cmd"},
      {R"(["context",null,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"([5,null])", "invalid type: integer `5`, expected variant identifier"},
      {R"(true)", "invalid type: boolean `true`, expected adjacently tagged enum Cmd"},
      {R"({"action":"x","action":"y"})", "unknown variant `x`, expected one of `begin`, `context`, `commit`, `authorize`"},
      {R"({"action":"context","action":"context"})", "duplicate field `action`"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_error(c.input), c.expected) << c.input;
  auto v = read_json_value<Cmd>(nlohmann::json::parse(R"(["context",null,1])"));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "invalid length 3, expected fewer elements in array");
}

TEST(Envelope, NestingBudget) {
  JsonReader r(R"([{"action":"context"}])", true, 2);
  std::vector<Cmd> cmds;
  EXPECT_FALSE(Codec<std::vector<Cmd>>::read(r, cmds));
  EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 2");
}

TEST(Envelope, VariantDisplayNames) {
  EXPECT_EQ(variant_display_name("RotationCommand", "current-bundle"), "RotationCommand::CurrentBundle");
  EXPECT_EQ(variant_display_name("EnrollmentCommand", "web_password_status"), "EnrollmentCommand::WebPasswordStatus");
}

}  // namespace
}  // namespace zuvo::base::codec
