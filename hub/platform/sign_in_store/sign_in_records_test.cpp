#include "hub/platform/sign_in_store/sign_in_records.h"

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

constexpr std::string_view kFour =
    R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps"})";
constexpr std::string_view kFourWritten =
    R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps","Email":null,)"
    R"("ImageUrl":null,"AccountId":null,"SignInWay":null,"DeveloperAccount":null})";

struct Case {
  std::string_view input;
  std::string_view expected;  // the error text; empty: reads as the four-string credential
};

TEST(CredentialRecord, ReadsRequiredAndOptionalForms) {
  const Case cases[] = {
      {kFour, ""},
      {R"( ["dt","ci","si","ps"] )", ""},
      {R"(["dt","ci","si","ps",null,null,null,null,null])", ""},
      {"\t\r\n{\"ProviderSubject\":\"ps\",\"SessionId\":\"si\",\"x\":{\"a\":[1,{}]},\"ClientId\":\"ci\","
       "\"DeviceToken\":\"dt\",\"Email\":null,\"y\":[[]]}\n",
       ""},
      {R"(["dt","ci","si"])", "invalid length 3, expected struct Credential with 9 elements at line 1 column 16"},
      {R"(["dt","ci","si","ps",null,null,null,null,null,null])", "trailing characters at line 1 column 47"},
      {R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps","Email":null,"Email":null})",
       "duplicate field `Email` at line 1 column 96"},
      {R"({"ClientId":"ci","SessionId":"si"})", "missing field `DeviceToken` at line 1 column 34"},
      {R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si"})", "missing field `ProviderSubject` at line 1 column 53"},
      {R"({"deviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps"})",
       "missing field `DeviceToken` at line 1 column 76"},
      {R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps","Email":5})",
       "invalid type: integer `5`, expected a string at line 1 column 85"},
      {R"("dt")", "invalid type: string \"dt\", expected struct Credential at line 1 column 4"},
      {R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps"} {})",
       "trailing characters at line 1 column 78"},
  };
  const Credential four{"dt", "ci", "si", "ps"};
  for (const auto& c : cases) {
    auto r = read_credential(c.input);
    if (c.expected.empty()) {
      ASSERT_TRUE(r) << c.input << ": " << r.error().text();
      EXPECT_EQ(*r, four) << c.input;
    } else {
      ASSERT_FALSE(r) << c.input;
      EXPECT_EQ(r.error().text(), c.expected) << c.input;
    }
  }
}

TEST(CredentialRecord, WritesEveryKeyInOrder) {
  EXPECT_EQ(write_credential(*read_credential(kFour)), kFourWritten);
  Credential full{"dt", "ci", "si", "ps", "e@x", "https://i", "acc", "oauth_google", "acc"};
  const std::string text = write_credential(full);
  EXPECT_EQ(text,
            R"({"DeviceToken":"dt","ClientId":"ci","SessionId":"si","ProviderSubject":"ps","Email":"e@x",)"
            R"("ImageUrl":"https://i","AccountId":"acc","SignInWay":"oauth_google","DeveloperAccount":"acc"})");
  EXPECT_EQ(*read_credential(text), full);
}

TEST(PendingRecord, ReadsAndWrites) {
  const std::string_view good = R"({"State":"s","Verifier":"v","CreatedAt":-5,"DeviceToken":"d","ClientId":"c"})";
  auto r = read_pending(good);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->created_at, -5);
  EXPECT_EQ(write_pending(*r), good);
  EXPECT_EQ(*read_pending(R"(["s","v",-5,"d","c"])"), *r);
  const Case bad[] = {
      {R"({"State":"s","Verifier":"v","CreatedAt":1.0,"DeviceToken":"d","ClientId":"c"})",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 43"},
      {R"({"State":"s","Verifier":"v","CreatedAt":"1","DeviceToken":"d","ClientId":"c"})",
       "invalid type: string \"1\", expected i64 at line 1 column 43"},
      {R"({"State":"s","Verifier":"v","CreatedAt":9223372036854775808,"DeviceToken":"d","ClientId":"c"})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 59"},
      {R"({"State":"s","Verifier":"v","CreatedAt":1,"DeviceToken":"d"})", "missing field `ClientId` at line 1 column 60"},
      {R"(["s","v",1,"d"])", "invalid length 4, expected struct Pending with 5 elements at line 1 column 15"},
      {R"(["s","v",1,"d","c","x"])", "trailing characters at line 1 column 20"},
  };
  for (const auto& c : bad) {
    auto e = read_pending(c.input);
    ASSERT_FALSE(e) << c.input;
    EXPECT_EQ(e.error().text(), c.expected) << c.input;
  }
}

TEST(SignInWayLine, DropsPrefixAndMaps) {
  const std::pair<std::optional<std::string>, std::string_view> cases[] = {
      {"oauth_google", "Signed in with Google"},
      {"oauth_token_github", "Signed in with GitHub"},
      {"saml", "Signed in with your company account"},
      {"enterprise_sso", "Signed in with your company account"},
      {"email_link", "Signed in with email"},
      {"passkey", "Signed in with a passkey"},
      {"oauth_microsoft", "Signed in with Microsoft"},
      {"Google", "Signed in"},
      {"oauth_", "Signed in"},
      {"", "Signed in"},
      {std::nullopt, "Signed in"},
  };
  for (const auto& [way, line] : cases) EXPECT_EQ(sign_in_way_line(way), line) << way.value_or("<none>");
}

}  // namespace
}  // namespace zuvo::hub::platform
