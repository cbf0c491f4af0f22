#include "hub/platform/sync_records/sync_values.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::platform {
namespace {

using core::sync::Counter;
using core::sync::Grant;
using nlohmann::json;

constexpr std::uint64_t kMax = 9223372036854775807ull;

Counter counter(std::uint64_t v) { return core::sync::counter_new(v).value(); }

Grant sample() {
  return Grant{"hub", "g-1", "d-1", counter(7), counter(0), counter(kMax), {{"notes", counter(3)}, {"words", counter(12)}}};
}

TEST(GrantValue, CountersAsCanonicalDecimals) {
  EXPECT_EQ(json_write_grant(sample()).dump(),
            R"({"audience":"hub","bundle_revision":"7","collection_policy_revisions":{"notes":"3","words":"12"},)"
            R"("device_id":"d-1","grant_epoch":"0","grant_id":"g-1","grant_revision":"9223372036854775807"})");
  Grant empty = sample();
  empty.collection_policy_revisions.clear();
  EXPECT_EQ(json_write_grant(empty).at("collection_policy_revisions"), json::object());

  // The order in which revisions were added does not matter.
  Grant a = sample(), b = sample();
  a.collection_policy_revisions.clear();
  a.collection_policy_revisions.emplace("z", counter(1));
  a.collection_policy_revisions.emplace("a", counter(2));
  b.collection_policy_revisions.clear();
  b.collection_policy_revisions.emplace("a", counter(2));
  b.collection_policy_revisions.emplace("z", counter(1));
  EXPECT_EQ(json_write_grant(a), json_write_grant(b));

  // 2^63 never becomes a grant counter.
  EXPECT_EQ(core::sync::counter_new(kMax + 1).error(), core::sync::sync_error_from_code("counter_overflow"));
}

TEST(GrantValue, ReadsBackOnlyItsSevenKeys) {
  auto round = read_grant(json_write_grant(sample()));
  ASSERT_TRUE(round.has_value()) << round.error().text();
  EXPECT_EQ(*round, sample());

  const std::string listed =
      "expected one of `audience`, `grant_id`, `device_id`, `bundle_revision`, `grant_epoch`, `grant_revision`, "
      "`collection_policy_revisions`";
  json extra = json_write_grant(sample());
  extra["note"] = "x";
  json capital = json_write_grant(sample());
  capital.erase("audience");
  capital["Audience"] = "hub";
  json missing = json_write_grant(sample());
  missing.erase("device_id");
  json number = json_write_grant(sample());
  number["grant_epoch"] = 0;
  json padded = json_write_grant(sample());
  padded["bundle_revision"] = "07";
  json over = json_write_grant(sample());
  over["grant_revision"] = "9223372036854775808";
  const std::pair<json, std::string> cases[] = {
      {extra, "unknown field `note`, " + listed},
      {capital, "unknown field `Audience`, " + listed},
      {missing, "missing field `device_id`"},
      {number, "invalid type: integer `0`, expected a string"},
      {padded, "counter must be a canonical decimal string"},
      {over, "counter_overflow"},
  };
  for (const auto& [value, message] : cases) {
    auto got = read_grant(value);
    ASSERT_FALSE(got.has_value()) << value.dump();
    EXPECT_EQ(got.error().text(), message) << value.dump();
  }
}

TEST(SyncValues, BindingScopeAndStepNames) {
  core::sync::Binding binding{"prod", "acct", "dictation", {}};
  EXPECT_EQ(json_write_scope_fields(binding).dump(), R"({"account":"acct","domain":"dictation","environment":"prod"})");
  EXPECT_EQ(action_to_json(ResetAction::commit), "commit");
  EXPECT_EQ(action_to_json(ResetAction::challenge), "challenge");
  EXPECT_EQ(action_to_json(FreshRecoveryAction::prove), "prove");
  EXPECT_EQ(action_to_json(FreshRecoveryAction::context), "context");
  EXPECT_EQ(action_to_json(RotationAction::current_bundle), "current-bundle");
  EXPECT_EQ(action_to_json(RotationAction::begin), "begin");
}

}  // namespace
}  // namespace zuvo::hub::platform
