#include "core/sync/grant/grant.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {
namespace {

constexpr std::string_view kGrant =
    R"({"audience":"https://sync.example","grant_id":"g","device_id":"d","bundle_revision":"1",)"
    R"("grant_epoch":"2","grant_revision":"3","collection_policy_revisions":{"history":"4"}})";

std::string error_of(std::string_view text) {
  auto r = base::codec::read_json_value<Grant>(nlohmann::json::parse(text));
  return r ? "" : r.error().message;
}

TEST(Grant, ObjectAndArrayFormsReadAlike) {
  auto obj = base::codec::read_json_value<Grant>(nlohmann::json::parse(kGrant));
  ASSERT_TRUE(obj) << obj.error().message;
  EXPECT_EQ(obj->collection_policy_revisions.at("history").value(), 4u);
  auto arr = base::codec::read_json_value<Grant>(
      nlohmann::json::parse(R"(["https://sync.example","g","d","1","2","3",{"history":"4"}])"));
  ASSERT_TRUE(arr) << arr.error().message;
  EXPECT_EQ(*obj, *arr);
  EXPECT_EQ(base::codec::write_json(*obj), kGrant);
}

TEST(Grant, Refusals) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"audience":"a"})", "missing field `grant_id`"},
      {std::string(kGrant).replace(1, 0, R"("extra":1,)"),
       "unknown field `extra`, expected one of `audience`, `grant_id`, `device_id`, `bundle_revision`, "
       "`grant_epoch`, `grant_revision`, `collection_policy_revisions`"},
      {std::string(kGrant).replace(std::string(kGrant).find(R"("2")"), 3, "5"),
       "invalid type: integer `5`, expected a string"},
      {std::string(kGrant).replace(std::string(kGrant).find(R"("2")"), 3, R"("05")"),
       "counter must be a canonical decimal string"},
      {std::string(kGrant).replace(std::string(kGrant).find(R"({"history":"4"})"), 15, "[]"),
       "invalid type: sequence, expected a map"},
      {R"("g")", R"(invalid type: string "g", expected struct Grant)"},
  };
  for (const auto& [in, message] : cases) EXPECT_EQ(error_of(in), message) << in;
}

}  // namespace
}  // namespace zuvo::core::sync
