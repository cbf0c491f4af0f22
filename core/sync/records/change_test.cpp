#include "core/sync/records/change.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {
namespace {

constexpr std::string_view kOperation = R"({
    "protocol": 1, "environment": "e", "account": "a", "domain": "d", "collection": "c", "actor": "ac",
    "operation_id": "o", "intent_id": "i", "sequence": "1", "data_epoch": "2", "collection_epoch": "3",
    "kind": "create", "entity_id": "en", "generation": "4", "logical": "5", "key_epoch": "6",
    "lifecycle_payload": "", "payload_tag": "pt", "fields": [], "input_digest": "dg"})";

nlohmann::json parse_with_operation(std::string_view text) {
  auto v = nlohmann::json::parse(text);
  if (v.is_object() && v.contains("operation") && v["operation"] == "OP") v["operation"] = nlohmann::json::parse(kOperation);
  if (v.is_array()) {
    for (auto& e : v) {
      if (e == "OP") e = nlohmann::json::parse(kOperation);
    }
  }
  return v;
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(Change, ReadsBothForms) {
  for (std::string_view text : {R"({"revision":"7","ordinal":0,"operation":"OP","note":"x"})", R"(["7",0,"OP"])"}) {
    auto r = change_from_json_value(parse_with_operation(text));
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(r->revision.value(), 7u);
    EXPECT_EQ(r->operation.operation_id, "o");
  }
  const Case cases[] = {
      {R"({"revision":"7","ordinal":"0","operation":"OP"})", "invalid type: string \"0\", expected u32"},
      {R"({"revision":"7","ordinal":4294967296,"operation":"OP"})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"revision":"7","ordinal":-1,"operation":"OP"})", "invalid value: integer `-1`, expected u32"},
      {R"({"revision":"7","ordinal":1.0,"operation":"OP"})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"revision":"7","ordinal":1})", "missing field `operation`"},
      {R"({"ordinal":1,"operation":"OP"})", "missing field `revision`"},
      {R"({"revision":"7","ordinal":1,"operation":[]})", "invalid type: sequence, expected struct Operation"},
      {R"({"revision":"7","ordinal":1,"operation":{"protocol":1}})", "missing field `environment`"},
      {R"(["7",1])", "invalid length 2, expected struct Change with 3 elements"},
      {R"(["7",1,"OP",1])", "invalid length 4, expected fewer elements in array"},
      {R"(null)", "invalid type: unit value, expected struct Change"},
  };
  for (const auto& c : cases) {
    auto r = change_from_json_value(parse_with_operation(c.input));
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(Receipt, ReadsBothFormsAndKeepsDetail) {
  auto bare = receipt_from_json_value(nlohmann::json::parse(
      R"({"operation_id":"o","sequence":"1","input_digest":"d","status":"ACCEPTED","revision":"9","note":"x"})"));
  ASSERT_TRUE(bare) << bare.error().text();
  EXPECT_TRUE(bare->detail.is_null());
  EXPECT_EQ(*receipt_from_json_value(nlohmann::json::parse(R"(["o","1","d","ACCEPTED","9"])")), *bare);
  auto detailed = receipt_from_json_value(nlohmann::json::parse(
      R"({"operation_id":"o","sequence":"1","input_digest":"d","status":"accepted","revision":"9","detail":{"k":[1]}})"));
  ASSERT_TRUE(detailed);
  EXPECT_EQ(detailed->detail, nlohmann::json::parse(R"({"k":[1]})"));
  // Only the exact spelling counts as accepted.
  EXPECT_EQ(accepted_revisions({*bare, *detailed}), std::vector<Counter>{*counter_new(9)});
  const Case cases[] = {
      {R"(["o","1","d","accepted"])", "invalid length 4, expected struct Receipt with 6 elements"},
      {R"(["o","1","d","accepted","9",null,1])", "invalid length 7, expected fewer elements in array"},
      {R"({"operation_id":"o","sequence":"1","input_digest":"d","revision":"9"})", "missing field `status`"},
      {R"({"operation_id":"o","sequence":1,"input_digest":"d","status":"s","revision":"9"})",
       "invalid type: integer `1`, expected a string"},
      {R"({"operation_id":"o","sequence":"1","input_digest":"d","status":"s","revision":"09"})",
       "counter must be a canonical decimal string"},
      {R"(7)", "invalid type: integer `7`, expected struct Receipt"},
  };
  for (const auto& c : cases) {
    auto r = receipt_from_json_value(nlohmann::json::parse(c.input));
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(GatewayAnswers, ReadListsOrFailAsSyncErrors) {
  auto page = parse_with_operation(R"({"changes":["X"],"has_more":false})");
  page["changes"][0] = parse_with_operation(R"(["7",0,"OP"])");
  auto changes = gateway_response_read_changes(page);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->size(), 1u);

  auto absent = gateway_response_read_changes(nlohmann::json::parse(R"({"receipts":[]})"));
  ASSERT_FALSE(absent);
  EXPECT_EQ(sync_error_code(absent.error()), "invalid_gateway_response");
  auto not_list = gateway_response_read_receipts(nlohmann::json::parse(R"({"receipts":{}})"));
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error(), SyncError::schema("invalid type: map, expected a sequence"));
  auto bad_element = gateway_response_read_receipts(nlohmann::json::parse(R"({"receipts":[["o"]]})"));
  ASSERT_FALSE(bad_element);
  EXPECT_EQ(bad_element.error(), SyncError::schema("invalid length 1, expected struct Receipt with 6 elements"));
  EXPECT_TRUE(gateway_response_read_receipts(nlohmann::json::parse(R"({"receipts":[]})"))->empty());
}

}  // namespace
}  // namespace zuvo::core::sync
