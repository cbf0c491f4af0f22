#include "core/sync/records/binding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(Binding, ReadsObjectAndArrayForms) {
  for (std::string_view text : {R"({"environment":"e","account":"a","domain":"d","data_epoch":"0","x":{"y":1}})",
                                R"(["e","a","d","0"])"}) {
    auto r = binding_from_json_value(nlohmann::json::parse(text));
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(*r, (Binding{"e", "a", "d", *counter_new(0)}));
  }
  auto top = binding_from_json_value(
      nlohmann::json::parse(R"({"environment":"","account":"a","domain":"d","data_epoch":"9223372036854775807"})"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->data_epoch.value(), Counter::kMax);
}

TEST(Binding, Refusals) {
  const std::string head = R"({"environment":"e","account":"a","domain":"d","data_epoch":)";
  const Case epochs[] = {
      {R"("00")", "counter must be a canonical decimal string"},
      {R"("+1")", "counter must be a canonical decimal string"},
      {R"(0)", "invalid type: integer `0`, expected a string"},
      {R"("9223372036854775808")", "counter_overflow"},
      {R"("18446744073709551616")", "number too large to fit in target type"},
  };
  for (const auto& c : epochs) {
    auto r = binding_from_json_value(nlohmann::json::parse(head + std::string(c.input) + "}"));
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
  const Case cases[] = {
      {R"({"environment":"e","account":"a","domain":"d"})", "missing field `data_epoch`"},
      {R"({})", "missing field `environment`"},
      // `data_epoch` sorts before `environment`; absent members are looked for last.
      {R"({"environment":1,"data_epoch":"01"})", "counter must be a canonical decimal string"},
      {R"({"environment":1,"data_epoch":"1"})", "invalid type: integer `1`, expected a string"},
      {R"(["e","a","d"])", "invalid length 3, expected struct Binding with 4 elements"},
      {R"(["e","a","d","5",true])", "invalid length 5, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct Binding"},
      {R"(7)", "invalid type: integer `7`, expected struct Binding"},
  };
  for (const auto& c : cases) {
    auto r = binding_from_json_value(nlohmann::json::parse(c.input));
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(Binding, WritesTheFourMembers) {
  auto v = json_write_account_scope(Binding{"prod", "acc", "dom", *counter_new(42)});
  EXPECT_EQ(v.dump(), R"({"account":"acc","data_epoch":"42","domain":"dom","environment":"prod"})");
  EXPECT_EQ(*binding_from_json_value(v), (Binding{"prod", "acc", "dom", *counter_new(42)}));
}

}  // namespace
}  // namespace zuvo::core::sync
