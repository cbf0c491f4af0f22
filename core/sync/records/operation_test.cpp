#include "core/sync/records/operation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::core::sync {
namespace {

// All twenty required members.
nlohmann::json base_operation() {
  return nlohmann::json::parse(R"({
    "protocol": 1, "environment": "e", "account": "a", "domain": "d", "collection": "c", "actor": "ac",
    "operation_id": "o", "intent_id": "i", "sequence": "1", "data_epoch": "2", "collection_epoch": "3",
    "kind": "update", "entity_id": "en", "generation": "4", "logical": "5", "key_epoch": "6",
    "lifecycle_payload": "", "payload_tag": "pt",
    "fields": [{"field_id": "f", "payload": "p", "key_epoch": "6", "payload_tag": "t"}],
    "input_digest": "dg"})");
}

std::string error_of(const nlohmann::json& v) {
  auto r = operation_from_json_value(v);
  EXPECT_FALSE(r) << v.dump();
  return r ? "<read>" : r.error().text();
}

TEST(Operation, ReadsWithOptionalMembersAbsentOrNull) {
  auto plain = operation_from_json_value(base_operation());
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_FALSE(plain->expected_generation);
  EXPECT_FALSE(plain->prior_operation_id);
  EXPECT_EQ(plain->kind, MutationKind::update);
  ASSERT_EQ(plain->fields_.size(), 1u);
  EXPECT_EQ(plain->fields_[0].key_epoch.value(), 6u);
  auto nulls = base_operation();
  nulls["expected_generation"] = nullptr;
  nulls["prior_operation_id"] = nullptr;
  EXPECT_EQ(*operation_from_json_value(nulls), *plain);
  auto present = base_operation();
  present["expected_generation"] = "3";
  present["prior_operation_id"] = "p0";
  auto r = operation_from_json_value(present);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->expected_generation->value(), 3u);
  EXPECT_EQ(r->prior_operation_id, "p0");
}

TEST(Operation, MemberRefusals) {
  struct Case {
    std::string_view member;
    std::string_view value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"protocol", "256", "invalid value: integer `256`, expected u8"},
      {"protocol", "-1", "invalid value: integer `-1`, expected u8"},
      {"protocol", "1.5", "invalid type: floating point `1.5`, expected u8"},
      {"protocol", R"("1")", "invalid type: string \"1\", expected u8"},
      {"sequence", "5", "invalid type: integer `5`, expected a string"},
      {"sequence", R"("05")", "counter must be a canonical decimal string"},
      {"expected_generation", "7", "invalid type: integer `7`, expected a string"},
      {"prior_operation_id", "7", "invalid type: integer `7`, expected a string"},
      {"kind", R"("Create")",
       "unknown variant `Create`, expected one of `create`, `update`, `reset_field`, `delete`, `restore`, `noop`"},
      {"kind", R"({"noop":true})", "invalid type: boolean `true`, expected unit"},
      {"kind", R"({})", "invalid value: map, expected map with a single key"},
      {"kind", "3", "invalid type: integer `3`, expected string or map"},
      {"fields", R"({})", "invalid type: map, expected a sequence"},
      {"fields", R"([{"field_id":"f"}])", "missing field `payload`"},
      {"fields", R"([[]])", "invalid type: sequence, expected struct SealedField"},
  };
  for (const auto& c : cases) {
    auto v = base_operation();
    v[std::string(c.member)] = nlohmann::json::parse(c.value);
    EXPECT_EQ(error_of(v), c.expected) << c.member << " " << c.value;
  }
}

TEST(Operation, KindNamesAndOrderOfReports) {
  for (auto [text, kind] : {std::pair{R"("reset_field")", MutationKind::reset_field},
                            std::pair{R"({"noop":null})", MutationKind::noop}}) {
    auto v = base_operation();
    v["kind"] = nlohmann::json::parse(text);
    EXPECT_EQ(operation_from_json_value(v)->kind, kind) << text;
  }
  auto v = base_operation();
  v.erase("environment");
  v.erase("input_digest");
  EXPECT_EQ(error_of(v), "missing field `environment`");
  v["sequence"] = 5;  // a wrong member is reported before an absent one
  EXPECT_EQ(error_of(v), "invalid type: integer `5`, expected a string");
  v["account"] = 1;  // `account` sorts before `sequence`
  EXPECT_EQ(error_of(v), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(error_of(nlohmann::json::array()), "invalid type: sequence, expected struct Operation");
  EXPECT_EQ(error_of(nlohmann::json(7)), "invalid type: integer `7`, expected struct Operation");
}

TEST(Operation, ExtraMembersTravelAndNoneIsLeftOut) {
  auto v = base_operation();
  v["hint"] = nlohmann::json::parse(R"({"a":[1,2]})");
  auto op = operation_from_json_value(v);
  ASSERT_TRUE(op) << op.error().text();
  ASSERT_EQ(op->extra.size(), 1u);
  EXPECT_EQ(op->extra.at("hint"), nlohmann::json::parse(R"({"a":[1,2]})"));
  // Written again: the same value, without the two optional members that hold none.
  auto written = operation_to_json_value(*op);
  EXPECT_EQ(written, v);
  EXPECT_FALSE(written.contains("expected_generation"));
  EXPECT_TRUE(written["protocol"].is_number_unsigned());
  EXPECT_EQ(written["kind"], "update");
  auto list = operations_to_json_value({*op, *op});
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(*operation_from_json_value(list[1]), *op);
}

TEST(Operation, SmallHelpers) {
  EXPECT_EQ(counter_to_decimal(*counter_new(0)), "0");
  EXPECT_EQ(counter_to_decimal(*counter_new(Counter::kMax)), "9223372036854775807");
  EXPECT_EQ(*mutation_kind_from_json_value("delete"), MutationKind::delete_);
  EXPECT_EQ(mutation_kind_from_json_value(nlohmann::json::parse(R"({"create":null,"noop":null})")).error().text(),
            "invalid value: map, expected map with a single key");
}

}  // namespace
}  // namespace zuvo::core::sync
