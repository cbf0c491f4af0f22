#include "hub/platform/sync_requests/pass_requests.h"

#include <gtest/gtest.h>

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

const json kBinding = json::parse(R"({"environment":"prod","account":"acc","domain":"history","data_epoch":"1"})");
const json kGrant = json::parse(
    R"({"audience":"https://sync.example","grant_id":"g","device_id":"d","bundle_revision":"1","grant_epoch":"2",)"
    R"("grant_revision":"3","collection_policy_revisions":{}})");

json sync_request() {
  return json{{"path", "/a"},   {"binding", kBinding},          {"actor", "act"},
              {"session_generation", "4"}, {"grant", kGrant}, {"collections", json::array({"history", "words"})},
              {"max_duration_ms", 20000}};
}

json enrollment_array() {
  return json::array({"/a", json::array({"prod", "acc", "history"}), "act", "4", "op-1", "https://enroll.example", 30000});
}

json reservation() {
  return json{{"intent_id", "i"},         {"attempt_id", "a"},          {"grant_id", "g"},
              {"actor_id", "ac"},         {"device_id", "d"},           {"proof_public_key", "pk"},
              {"recipient_public_key", "rk"}, {"kind", "trusted_device"}, {"key_epoch", "1"},
              {"data_epoch", "2"},        {"bundle_revision", "3"},     {"recovery_generation", "4"},
              {"grant_epoch", "5"},       {"policy_revision", "6"},     {"authority_revision_digest", "sha256-x"},
              {"expires_at", 1700000000}};
}

template <class Read>
std::string error_of(Read read, json v) {
  auto r = read(std::move(v));
  return r ? "" : r.error().message;
}

TEST(SyncRequest, CollectionsKeepTheirOrderAndMayBeEmpty) {
  auto r = read_sync_request(sync_request());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->collections, (std::vector<std::string>{"history", "words"}));
  auto empty = sync_request();
  empty["collections"] = json::array();
  ASSERT_TRUE(read_sync_request(empty));
  auto bad = sync_request();
  bad["collections"] = json::array({1});
  EXPECT_EQ(error_of(read_sync_request, bad), "invalid type: integer `1`, expected a string");
  auto six = json::array({"/a", kBinding, "act", "4", kGrant, json::array()});
  EXPECT_EQ(error_of(read_sync_request, six), "invalid length 6, expected struct SyncRequest with 7 elements");
  EXPECT_EQ(error_of(read_sync_request, nullptr), "invalid type: unit value, expected struct SyncRequest");
}

TEST(EnrollmentRequest, BindingHasThreeMembersInEitherForm) {
  auto arr = read_enrollment_request(enrollment_array());
  ASSERT_TRUE(arr) << arr.error().message;
  auto obj = enrollment_array();
  obj[1] = json{{"environment", "prod"}, {"account", "acc"}, {"domain", "history"}};
  auto from_obj = read_enrollment_request(obj);
  ASSERT_TRUE(from_obj) << from_obj.error().message;
  EXPECT_EQ(arr->binding, from_obj->binding);
  EXPECT_EQ(arr->operation_id, "op-1");

  struct Case {
    std::string name;
    json value;
    std::string message;
  };
  auto six = enrollment_array();
  six.erase(six.end() - 1);
  auto eight = enrollment_array();
  eight.push_back(0);
  auto epoch = obj;
  epoch[1]["data_epoch"] = "1";
  const Case cases[] = {
      {"six elements", six, "invalid length 6, expected struct EnrollmentRequest with 7 elements"},
      {"eight elements", eight, "invalid length 8, expected fewer elements in array"},
      {"binding with a data epoch", epoch,
       "unknown field `data_epoch`, expected one of `environment`, `account`, `domain`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(read_enrollment_request, c.value), c.message) << c.name;
  EXPECT_EQ(error_of(read_installation_binding, json::array({"a", "b"})),
            "invalid length 2, expected struct InstallationBinding with 3 elements");
}

TEST(EnrollmentRequest, TimeBudgetHeldBetweenOneAndThirtySeconds) {
  const std::tuple<std::uint64_t, std::uint32_t, std::uint64_t> cases[] = {
      {0, 0, 1},         {0, 999'999, 1},       {1, 500'000'000, 1500}, {30, 0, 30000},
      {45, 0, 30000},    {0, 999'999'999, 999}, {UINT64_MAX, 999'999'999, 30000},
      {UINT64_MAX / 1000, 0, 30000},
  };
  for (const auto& [s, ns, ms] : cases) EXPECT_EQ(enrollment_max_duration_ms(s, ns), ms) << s << "s " << ns << "ns";
}

TEST(AuthorityReservation, FurtherKeysAreKeptInKeyOrder) {
  auto v = reservation();
  v["note"] = json{{"deep", json::array({1, nullptr})}};
  v["b"] = 2;
  v["a"] = "1";
  auto r = read_authority_reservation(v);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->kind, core::sync::EnrollmentKind::trusted_device);
  EXPECT_EQ(r->expires_at, 1700000000u);
  ASSERT_EQ(r->further.size(), 3u);
  EXPECT_EQ(r->further.begin()->first, "a");
  EXPECT_EQ(r->further.at("note").dump(), R"({"deep":[1,null]})");

  auto named = reservation();
  named["kind"] = json{{"server_custody", nullptr}};
  EXPECT_EQ(read_authority_reservation(named)->kind, core::sync::EnrollmentKind::server_custody);
}

TEST(AuthorityReservation, Refusals) {
  auto with = [](std::string key, json value) {
    auto v = reservation();
    v[key] = std::move(value);
    return v;
  };
  auto without = [](std::initializer_list<std::string> keys) {
    auto v = reservation();
    for (const auto& k : keys) v.erase(k);
    return v;
  };
  const std::pair<json, std::string> cases[] = {
      {without({"expires_at"}), "missing field `expires_at`"},
      {without({"kind", "expires_at"}), "missing field `kind`"},
      {with("kind", "SERVER_CUSTODY"),
       "unknown variant `SERVER_CUSTODY`, expected one of `bootstrap`, `trusted_device`, `recovery`, "
       "`web_password`, `server_custody`"},
      {with("kind", 2), "invalid type: integer `2`, expected string or map"},
      {with("expires_at", "1700000000"), R"(invalid type: string "1700000000", expected u64)"},
      {with("key_epoch", 1), "invalid type: integer `1`, expected a string"},
      {json::array(), "invalid type: sequence, expected struct AuthorityReservation"},
  };
  for (const auto& [value, message] : cases) EXPECT_EQ(error_of(read_authority_reservation, value), message)
      << value.dump();
}

}  // namespace
}  // namespace zuvo::hub::platform
