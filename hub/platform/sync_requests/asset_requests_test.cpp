#include "hub/platform/sync_requests/asset_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

const json kBinding = json::parse(R"({"environment":"prod","account":"acc","domain":"history","data_epoch":"1"})");
const json kGrant = json::parse(
    R"({"audience":"https://sync.example","grant_id":"g","device_id":"d","bundle_revision":"1","grant_epoch":"2",)"
    R"("grant_revision":"3","collection_policy_revisions":{}})");

json transfer() {
  return json{{"path", "/a"},
              {"asset_path", "/b"},
              {"binding", kBinding},
              {"actor", "act"},
              {"session_generation", "4"},
              {"asset_session_generation", "5"},
              {"grant", kGrant},
              {"intent_id", "i-1"},
              {"max_duration_ms", 30000},
              {"max_chunks", 8}};
}

json transfer_array() {
  return json::array({"/a", "/b", kBinding, "act", "4", "5", kGrant, "i-1", 30000, 8});
}

json discovery() {
  return json{{"path", "/a"},         {"binding", kBinding},       {"actor", "act"},
              {"session_generation", "4"}, {"grant", kGrant},        {"origin_collection", "history"},
              {"origin_entity", "e-1"},    {"after_reference_id", ""}, {"limit", 32},
              {"max_duration_ms", 15000}};
}

json discovery_array() {
  return json::array({"/a", kBinding, "act", "4", kGrant, "history", "e-1", "", 32, 15000});
}

std::string transfer_error(json v) {
  auto r = read_asset_transfer_request(std::move(v));
  return r ? "" : r.error().message;
}
std::string discovery_error(json v) {
  auto r = read_asset_discovery_request(std::move(v));
  return r ? "" : r.error().message;
}

TEST(AssetTransferRequest, ReadsBothFormsWithPriorityChunksDefaultingToEmpty) {
  auto obj = read_asset_transfer_request(transfer());
  ASSERT_TRUE(obj) << obj.error().message;
  EXPECT_TRUE(obj->priority_chunks.empty());
  EXPECT_EQ(obj->session_generation.value(), 4u);
  EXPECT_EQ(obj->asset_session_generation.value(), 5u);
  EXPECT_EQ(obj->binding.account, "acc");
  EXPECT_EQ(obj->grant.grant_revision.value(), 3u);
  EXPECT_EQ(obj->max_chunks, 8u);

  auto ordered = transfer();
  ordered["priority_chunks"] = json::array({3, 0});
  auto with = read_asset_transfer_request(ordered);
  ASSERT_TRUE(with) << with.error().message;
  EXPECT_EQ(with->priority_chunks, (std::vector<std::uint32_t>{3, 0}));

  auto ten = read_asset_transfer_request(transfer_array());
  ASSERT_TRUE(ten) << ten.error().message;
  EXPECT_TRUE(ten->priority_chunks.empty());
  auto eleven = transfer_array();
  eleven.push_back(json::array({7}));
  EXPECT_EQ(read_asset_transfer_request(eleven)->priority_chunks, (std::vector<std::uint32_t>{7}));
}

TEST(AssetTransferRequest, Refusals) {
  struct Case {
    std::string name;
    json value;
    std::string message;
  };
  auto with = [](std::string key, json v) {
    auto t = transfer();
    t[key] = std::move(v);
    return t;
  };
  auto without = [](std::initializer_list<std::string> keys) {
    auto t = transfer();
    for (const auto& k : keys) t.erase(k);
    return t;
  };
  auto nine = transfer_array();
  nine.erase(nine.end() - 1);
  auto twelve = transfer_array();
  twelve.push_back(json::array());
  twelve.push_back(1);
  const Case cases[] = {
      {"nine elements", nine, "invalid length 9, expected struct AssetTransferRequest with 11 elements"},
      {"twelve elements", twelve, "invalid length 12, expected fewer elements in array"},
      {"extra key", with("note", "x"),
       "unknown field `note`, expected one of `path`, `asset_path`, `binding`, `actor`, `session_generation`, "
       "`asset_session_generation`, `grant`, `intent_id`, `max_duration_ms`, `max_chunks`, `priority_chunks`"},
      {"key case", with("Path", "x"),
       "unknown field `Path`, expected one of `path`, `asset_path`, `binding`, `actor`, `session_generation`, "
       "`asset_session_generation`, `grant`, `intent_id`, `max_duration_ms`, `max_chunks`, `priority_chunks`"},
      {"first missing in declared order", without({"binding", "intent_id"}), "missing field `binding`"},
      {"max_chunks above 32 bits", with("max_chunks", 4294967296ull),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative budget", with("max_duration_ms", -1), "invalid value: integer `-1`, expected u64"},
      {"fractional budget", with("max_duration_ms", 1.5), "invalid type: floating point `1.5`, expected u64"},
      {"budget written as 5.0", with("max_duration_ms", 5.0), "invalid type: floating point `5.0`, expected u64"},
      {"generation as a number", with("session_generation", 7), "invalid type: integer `7`, expected a string"},
      {"generation with a leading zero", with("session_generation", "07"), "counter must be a canonical decimal string"},
      {"generation above 2^63-1", with("session_generation", "9223372036854775808"), "counter_overflow"},
      {"priority chunk not a number", with("priority_chunks", json::array({"1"})),
       R"(invalid type: string "1", expected u32)"},
      {"bad grant", with("grant", json::array({"a"})), "invalid length 1, expected struct Grant with 7 elements"},
      {"not a request", json(true), "invalid type: boolean `true`, expected struct AssetTransferRequest"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer_error(c.value), c.message) << c.name;
  EXPECT_EQ(transfer_error(with("max_chunks", 4294967295ull)), "");
  EXPECT_EQ(read_asset_transfer_request(with("session_generation", "0"))->session_generation.value(), 0u);
}

TEST(AssetDiscoveryRequest, OptionalTailIsNoneWhenAbsentOrNull) {
  auto ten = read_asset_discovery_request(discovery_array());
  ASSERT_TRUE(ten) << ten.error().message;
  EXPECT_FALSE(ten->asset_path || ten->asset_session_generation || ten->replaced);
  EXPECT_EQ(ten->limit, 32u);

  auto obj = discovery();
  auto without = read_asset_discovery_request(obj);
  obj["replaced"] = nullptr;
  auto with_null = read_asset_discovery_request(obj);
  ASSERT_TRUE(without && with_null);
  EXPECT_FALSE(with_null->replaced);

  obj["replaced"] = json::array({"asset-1", "3"});
  obj["asset_path"] = "/assets";
  obj["asset_session_generation"] = "9";
  auto full = read_asset_discovery_request(obj);
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->replaced->asset_id, "asset-1");
  EXPECT_EQ(full->replaced->generation.value(), 3u);
  EXPECT_EQ(full->asset_session_generation->value(), 9u);
}

TEST(AssetDiscoveryRequest, Refusals) {
  auto with = [](std::string key, json v) {
    auto t = discovery();
    t[key] = std::move(v);
    return t;
  };
  auto nine = discovery_array();
  nine.erase(nine.end() - 1);
  auto fourteen = discovery_array();
  for (int i = 0; i < 4; ++i) fourteen.push_back(nullptr);
  const std::pair<json, std::string> cases[] = {
      {with("after_reference_id", nullptr), "invalid type: unit value, expected a string"},
      {json("x"), R"(invalid type: string "x", expected struct AssetDiscoveryRequest)"},
      {nine, "invalid length 9, expected struct AssetDiscoveryRequest with 13 elements"},
      {fourteen, "invalid length 14, expected fewer elements in array"},
      {with("replaced", json{{"asset_id", "a"}, {"generation", "1"}, {"extra", 1}}),
       "unknown field `extra`, expected `asset_id` or `generation`"},
      {with("replaced", 5), "invalid type: integer `5`, expected struct ReplacedRecording"},
      {with("binding", json::array({"prod", "acc", "history"})),
       "invalid length 3, expected struct Binding with 4 elements"},
  };
  for (const auto& [value, message] : cases) EXPECT_EQ(discovery_error(value), message) << value.dump();
}

}  // namespace
}  // namespace zuvo::hub::platform
