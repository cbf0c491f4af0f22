#include "core/sync/commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sync/field_value.h"

namespace zuvo::core::sync {
namespace {

namespace codec = base::codec;

struct Case {
  std::string_view input;
  std::string_view expected;  // the error's message (the position is the engine's concern)
};

template <class T>
std::string text_message(std::string_view text) {
  auto r = codec::read_json_text<T>(text);
  return r ? std::string("<read>") : r.error().message;
}

template <class T>
std::string value_message(std::string_view text) {
  auto r = codec::read_json_value<T>(nlohmann::json::parse(text));
  return r ? std::string("<read>") : r.error().message;
}

TEST(SyncCommands, OrderOfMembersDoesNotMatter) {
  auto a = codec::read_json_text<EnrollmentCommand>(R"({"action":"status","body":{"device_id":"d-1"}})");
  auto b = codec::read_json_text<EnrollmentCommand>(R"({"body":{"device_id":"d-1"},"action":"status"})");
  auto c = codec::read_json_text<EnrollmentCommand>(R"(["status",{"device_id":"d-1"}])");
  auto d = codec::read_json_value<EnrollmentCommand>(nlohmann::json::parse(R"({"body":{"device_id":"d-1"},"action":"status"})"));
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(std::get<EnrollmentStatusBody>(a->content).device_id, "d-1");
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(*a, *d);
  EXPECT_EQ(codec::write_json(*a), R"({"action":"status","body":{"device_id":"d-1"}})");

  auto reserve = codec::read_json_text<EnrollmentCommand>(R"({"body":["x",1],"action":"reserve"})");
  ASSERT_TRUE(reserve);
  EXPECT_EQ(codec::tag_of(*reserve), EnrollmentCommandTag::reserve);
  EXPECT_EQ(codec::write_json(*reserve), R"({"action":"reserve","body":["x",1]})");

  // The alias reads; the system's own spelling is written.
  auto retire = codec::read_json_text<EnrollmentCommand>(R"({"action":"retire-expired"})");
  ASSERT_TRUE(retire);
  EXPECT_EQ(codec::write_json(*retire), R"({"action":"retire_expired"})");
}

TEST(SyncCommands, VariantsWithoutBody) {
  const std::string_view good[] = {
      R"({"action":"devices"})", R"({"action":"context","body":null})", R"(["challenge",null])",
      R"({"action":{"stepup_status":null}})"};
  for (auto in : good) EXPECT_EQ(text_message<EnrollmentCommand>(in), "<read>") << in;
  for (auto in : {R"({"action":"context"})", R"({"action":"context","body":null})", R"({"body":null,"action":"context"})"}) {
    auto r = codec::read_json_text<RotationCommand>(in);
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(codec::tag_of(*r), RotationCommandTag::context);
    EXPECT_EQ(codec::write_json(*r), R"({"action":"context"})");
  }
  EXPECT_EQ(codec::write_json(codec::make_envelope<FreshRecoveryCommand, FreshRecoveryCommandTag::authorize>()), R"({"action":"authorize"})");
  EXPECT_EQ(codec::write_json(codec::make_envelope<ResetCommand, ResetCommandTag::authorize>()), R"({"action":"authorize","body":{}})");
}

TEST(SyncCommands, EnvelopeRefusals) {
  const Case enrollment[] = {
      {R"({"action":"reserve"})", "missing field `body`"},
      {R"({"body":{}})", "missing field `action`"},
      {R"({"action":"status","body":{"device_id":"d"},"operation_id":"o"})",
       R"(invalid value: string "operation_id", expected "action" or "body")"},
      {R"({"action":"context","body":{}})", "invalid type: map, expected unit variant EnrollmentCommand::Context"},
      {R"(["challenge"])", "invalid length 1, expected adjacently tagged enum EnrollmentCommand"},
      {R"([])", "invalid length 0, expected adjacently tagged enum EnrollmentCommand"},
      {R"([{"challenge":null},null])", "invalid type: map, expected variant identifier"},
      {R"({"action":"status","body":{"device_id":"a","device_id":"a"}})", "duplicate field `device_id`"},
      {R"({"action":"status","body":["d-1"]})",
       "invalid type: sequence, expected struct variant EnrollmentCommand::Status"},
      {R"({"body":["d-1"],"action":"status"})",
       "invalid type: sequence, expected struct variant EnrollmentCommand::Status"},
      {R"({"action":"status","body":{}})", "missing field `device_id`"},
      {R"({"action":"status","body":{"device_id":"d","extra":1}})", "unknown field `extra`, expected `device_id`"},
      {R"({"action":"status","body":{"Device_id":"d"}})", "unknown field `Device_id`, expected `device_id`"},
      {R"({"action":"status","body":{"device_id":7}})", "invalid type: integer `7`, expected a string"},
      {R"({"action":"reserve","body":null})", "invalid type: unit value, expected struct EnrollmentReservation"},
      {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum EnrollmentCommand"},
  };
  for (const auto& c : enrollment) EXPECT_EQ(text_message<EnrollmentCommand>(c.input), c.expected) << c.input;

  const Case reset[] = {
      {R"({"action":"authorize","body":{}})", "<read>"},
      {R"({"action":"authorize","body":{"x":1}})", "unknown field `x`, there are no fields"},
      {R"({"action":"authorize","body":[]})", "invalid type: sequence, expected struct variant ResetCommand::Authorize"},
      {R"({"action":"context","body":null})", "invalid type: unit value, expected struct variant ResetCommand::Context"},
      {R"({"action":"commit","body":{"acknowledgement":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"action":"commit","body":{}})", "missing field `acknowledgement`"},
  };
  for (const auto& c : reset) EXPECT_EQ(text_message<ResetCommand>(c.input), c.expected) << c.input;
  // A body held before its tag is read as a buffered value, whose reader names null "null".
  EXPECT_EQ(text_message<ResetCommand>(R"({"body":null,"action":"context"})"),
            "invalid type: null, expected struct variant ResetCommand::Context");

  const Case rotation[] = {
      {R"({"action":"current-bundle","body":{"expected_bundle_revision":"7"}})", "<read>"},
      {R"({"action":"current-bundle","body":{"expected_bundle_revision":7}})",
       "invalid type: integer `7`, expected a string"},
      {R"({"action":"current-bundle","body":{"expected_bundle_revision":"07"}})",
       "counter must be a canonical decimal string"},
      {R"({"action":"current-bundle","body":{"expected_bundle_revision":"9223372036854775808"}})", "counter_overflow"},
      {R"({"action":"current-bundle","body":{"expected_bundle_revision":"1","x":2}})",
       "unknown field `x`, expected `expected_bundle_revision`"},
      {R"({"action":"current-bundle","body":{}})", "missing field `expected_bundle_revision`"},
      {R"({"action":"current_bundle","body":{}})",
       "unknown variant `current_bundle`, expected one of `begin`, `context`, `stage`, `activate`, `current-bundle`"},
      {R"(["context"])", "invalid length 1, expected adjacently tagged enum RotationCommand"},
      {R"({"action":"activate","body":null})", "invalid type: unit value, expected struct variant RotationCommand::Activate"},
  };
  for (const auto& c : rotation) EXPECT_EQ(text_message<RotationCommand>(c.input), c.expected) << c.input;
  auto bundle = codec::read_json_text<RotationCommand>(
      R"({"body":{"expected_bundle_revision":"9223372036854775807"},"action":"current-bundle"})");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(std::get<RotationCurrentBundleBody>(bundle->content).expected_bundle_revision.value(),
            9223372036854775807ull);
  EXPECT_EQ(codec::write_json(*bundle),
            R"({"action":"current-bundle","body":{"expected_bundle_revision":"9223372036854775807"}})");

  const Case reconcile[] = {
      {R"({"action":"incarnate","body":{"checkpoint_id":"c","checkpoint_digest":"d"}})", "missing field `new_actor_id`"},
      {R"({"action":"incarnate","body":["c","d","n","i"]})",
       "invalid type: sequence, expected struct variant ReconcileCommand::Incarnate"},
      {R"({"action":"checkpoint","body":{"pending":[{"x":1},[2]]}})", "<read>"},
      {R"({"action":"checkpoint","body":{"pending":[5]}})", "invalid type: integer `5`, expected struct PendingDescriptor"},
  };
  for (const auto& c : reconcile) EXPECT_EQ(text_message<ReconcileCommand>(c.input), c.expected) << c.input;
  EXPECT_EQ(value_message<FreshRecoveryCommand>(R"({"action":"prove","body":{"signature":1}})"),
            "invalid type: integer `1`, expected a string");
}

TEST(SyncFieldValue, ReadsBothStatesAndSkipsOtherMembers) {
  auto v = codec::read_json_text<FieldValue>(R"({"note":[1,{"x":2}],"value":{"b":1,"a":[true]},"state":"value"})");
  ASSERT_TRUE(v) << v.error().text();
  ASSERT_FALSE(v->inherited());
  EXPECT_EQ(v->value(), nlohmann::json::parse(R"({"a":[true],"b":1})"));
  EXPECT_EQ(codec::write_json(*v), R"({"state":"value","value":{"a":[true],"b":1}})");
  auto arr = codec::read_json_text<FieldValue>(R"(["value",{"a":[true],"b":1}])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, *v);
  auto held_null = codec::read_json_text<FieldValue>(R"({"state":"value","value":null})");
  ASSERT_TRUE(held_null);
  EXPECT_TRUE(held_null->value().is_null());

  for (std::string_view in : {R"({"state":"inherit"})", R"({"value":null,"state":"inherit"})", R"({"state":{"inherit":null},"x":1})"}) {
    auto r = codec::read_json_text<FieldValue>(in);
    ASSERT_TRUE(r) << in;
    EXPECT_TRUE(r->inherited()) << in;
  }
  EXPECT_EQ(codec::write_json(FieldValue::inherit()), R"({"state":"inherit"})");

  const Case bad[] = {
      {R"({"state":"inherit","value":0})", "invalid type: integer `0`, expected unit variant FieldValue::Inherit"},
      {R"({"value":0,"state":"inherit"})", "invalid type: integer `0`, expected unit variant FieldValue::Inherit"},
      {R"({"state":"value"})", "missing field `value`"},
      {R"({"value":1})", "missing field `state`"},
      {R"({"state":"value","state":"value"})", "duplicate field `state`"},
      {R"({"state":"value","value":1,"value":2})", "duplicate field `value`"},
      {R"({"state":"inherited"})", "unknown variant `inherited`, expected `inherit` or `value`"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(text_message<FieldValue>(c.input), c.expected) << c.input;
  }
  EXPECT_EQ(value_message<FieldValue>(R"({"state":"inherit","value":0})"),
            "invalid type: integer `0`, expected unit variant FieldValue::Inherit");
}

}  // namespace
}  // namespace zuvo::core::sync
