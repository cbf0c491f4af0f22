#include "hub/platform/sync_glue/sync_json.h"

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

TEST(SyncJson, TakeObjectAndString) {
  const json answer = json::parse(R"({"o":{"a":1},"s":"text","n":5,"z":null})");
  EXPECT_EQ(json_take_object(json_member(answer, "o")).value(), json::parse(R"({"a":1})"));
  EXPECT_EQ(json_take_string(json_member(answer, "s")).value(), "text");
  for (const char* key : {"s", "n", "z", "missing"}) {
    EXPECT_EQ(json_take_object(json_member(answer, key)).error().code, "malformed_response") << key;
  }
  for (const char* key : {"o", "n", "z", "missing"}) {
    EXPECT_EQ(json_take_string(json_member(answer, key)).error().code, "malformed_response") << key;
  }
  EXPECT_EQ(json_member(json::array({1}), "o"), nullptr);
}

TEST(SyncJson, MapLookupIsExactAndNeverFails) {
  const json object = json::parse(R"({"m":"sha256-256","n":256})");
  EXPECT_TRUE(json_map_lookup(object, "m", "sha256-256"));
  EXPECT_FALSE(json_map_lookup(object, "m", "SHA256-256"));
  EXPECT_FALSE(json_map_lookup(object, "m", "sha256-25"));
  EXPECT_FALSE(json_map_lookup(object, "n", "256"));
  EXPECT_FALSE(json_map_lookup(object, "missing", ""));
}

TEST(SyncJson, SanitizeFailureCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"unsupported_security_comparison", "unsupported_security_comparison"},
      {"0_leading_digit", "0_leading_digit"},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), "failed"},
      {"", "failed"},
      {"Upper", "failed"},
      {"with-dash", "failed"},
      {"with space", "failed"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_failure_code(in), out) << in;
}

}  // namespace
}  // namespace zuvo::hub::platform
