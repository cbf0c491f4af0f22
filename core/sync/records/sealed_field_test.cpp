#include "core/sync/records/sealed_field.h"

#include <gtest/gtest.h>

namespace zuvo::core::sync {
namespace {

namespace codec = base::codec;

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(OperationFieldWire, ReadsFourKeysAndKeepsTheRest) {
  auto plain = operation_field_wire_from_text(R"({"field_id":"f","payload":"p","key_epoch":"0","payload_tag":"t"})");
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(plain->key_epoch.value(), 0u);
  EXPECT_TRUE(plain->extra.empty());

  auto kept = operation_field_wire_from_text(
      R"( {"z":1,"Field_id":"x","field_id":"f","n":{"a":[1,{"b":null}]},"payload":"p","key_epoch":"9223372036854775807",)"
      R"("payload_tag":"t","z":[2]} )");
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->key_epoch.value(), 9223372036854775807ull);
  EXPECT_EQ(kept->extra.size(), 3u);
  EXPECT_EQ(kept->extra.at("Field_id"), "x");
  EXPECT_EQ(kept->extra.at("z"), nlohmann::json::parse("[2]"));  // the later value
  EXPECT_EQ(kept->extra.at("n"), nlohmann::json::parse(R"({"a":[1,{"b":null}]})"));
  EXPECT_EQ(codec::write_json(*kept),
            R"({"field_id":"f","payload":"p","key_epoch":"9223372036854775807","payload_tag":"t",)"
            R"("Field_id":"x","n":{"a":[1,{"b":null}]},"z":[2]})");
}

TEST(OperationFieldWire, Refusals) {
  const std::string head = R"({"field_id":"f","payload":"p","payload_tag":"t","key_epoch":)";
  const Case epochs[] = {
      {R"("00")", "counter must be a canonical decimal string"},
      {R"("01")", "counter must be a canonical decimal string"},
      {R"("+1")", "counter must be a canonical decimal string"},
      {R"("-1")", "counter must be a canonical decimal string"},
      {R"("")", "counter must be a canonical decimal string"},
      {R"("9223372036854775808")", "counter_overflow"},
      {R"("18446744073709551616")", "number too large to fit in target type"},
      {R"(5)", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : epochs) {
    auto r = operation_field_wire_from_text(head + std::string(c.input) + "}");
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().message, c.expected) << c.input;
  }
  const Case whole[] = {
      {R"(["f","p","0","t"])", "invalid type: sequence, expected struct OperationFieldWire at line 1 column 0"},
      {R"({"field_id":"f","payload":"p","payload":"q","key_epoch":"0","payload_tag":"t"})",
       "duplicate field `payload` at line 1 column 39"},
      {R"({"payload_tag":"t","key_epoch":"0"})", "missing field `field_id` at line 1 column 35"},
      {R"({"field_id":"f","payload":"p","key_epoch":"0"})", "missing field `payload_tag` at line 1 column 46"},
      {R"({"field_id":"f","payload":1})", "invalid type: integer `1`, expected a string at line 1 column 27"},
  };
  for (const auto& c : whole) {
    auto r = operation_field_wire_from_text(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().text(), c.expected) << c.input;
  }
}

TEST(OperationFieldWire, ReadsAtAnArrayElement) {
  const std::string_view text = R"([{"field_id":"a","payload":"p","key_epoch":"1","payload_tag":"t"},)"
                                R"({"field_id":"b","payload":"p","key_epoch":"2","payload_tag":"t","x":true}])";
  auto list = codec::read_json_text<std::vector<OperationFieldWire>>(text);
  ASSERT_TRUE(list) << list.error().text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].field_id, "b");
  EXPECT_EQ((*list)[1].extra.at("x"), true);
}

TEST(SealedField, ParsedValueRules) {
  auto r = sealed_field_from_json_value(
      nlohmann::json::parse(R"({"field_id":"f","payload":"p","key_epoch":"3","payload_tag":"t","hint":[1]})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->extra.at("hint"), nlohmann::json::parse("[1]"));
  EXPECT_EQ(codec::to_json_value(*r)["hint"], nlohmann::json::parse("[1]"));
  const Case cases[] = {
      {R"(["f","p","3","t"])", "invalid type: sequence, expected struct SealedField"},
      {R"("f")", "invalid type: string \"f\", expected struct SealedField"},
      {R"({"payload":"p","key_epoch":"3","payload_tag":"t"})", "missing field `field_id`"},
      // `key_epoch` sorts before `payload` and is reported first.
      {R"({"payload":5,"key_epoch":"03"})", "counter must be a canonical decimal string"},
  };
  for (const auto& c : cases) {
    auto e = sealed_field_from_json_value(nlohmann::json::parse(c.input));
    ASSERT_FALSE(e) << c.input;
    EXPECT_EQ(e.error().text(), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace zuvo::core::sync
