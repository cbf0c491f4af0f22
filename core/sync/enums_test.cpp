#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/codec/enum_test_support.h"
#include "core/sync/command_tags.h"
#include "core/sync/enrollment_enums.h"
#include "core/sync/model_enums.h"
#include "core/sync/unit_value.h"

namespace zuvo::core::sync {
namespace {

namespace codec = base::codec;

// One table row per enumeration: its spellings in variant order and its "unknown variant" list.
TEST(SyncEnumerations, EverySpellingReadsAndWritesInVariantOrder) {
  using codec::expect_enum_family;
  expect_enum_family<EnrollmentKind>({"bootstrap", "trusted_device", "recovery", "web_password", "server_custody"},
                                     "one of `bootstrap`, `trusted_device`, `recovery`, `web_password`, "
                                     "`server_custody`");
  expect_enum_family<EnrollmentAccess>({"read", "write"}, "`read` or `write`");
  expect_enum_family<EnrollmentClientKind>({"browser", "app"}, "`browser` or `app`");
  expect_enum_family<RecoveryBackupTaskKind>({"bootstrap", "rotation"}, "`bootstrap` or `rotation`");
  expect_enum_family<EnrollmentConfirmationKind>(
      {"fingerprint_matches", "self_roundtrip", "recovery_roundtrip", "opened_roundtrip"},
      "one of `fingerprint_matches`, `self_roundtrip`, `recovery_roundtrip`, `opened_roundtrip`");
  expect_enum_family<OfferConsentRole>({"candidate", "approver"}, "`candidate` or `approver`");
  expect_enum_family<StepUpAction>(
      {"recovery_reveal", "e2ee_off", "password_change", "device_approve", "key_rotation"},
      "one of `recovery_reveal`, `e2ee_off`, `password_change`, `device_approve`, `key_rotation`");
  expect_enum_family<StepUpMethod>({"password", "email_code", "sign_in"}, "one of `password`, `email_code`, `sign_in`");
  expect_enum_family<TurnOnJournal>({"none", "begun", "rotating", "activated"},
                                    "one of `none`, `begun`, `rotating`, `activated`");
  expect_enum_family<MutationKind>({"create", "update", "reset_field", "delete", "restore", "noop"},
                                   "one of `create`, `update`, `reset_field`, `delete`, `restore`, `noop`");
  expect_enum_family<TransferKind>({"upload", "download", "link"}, "one of `upload`, `download`, `link`");
  expect_enum_family<TransferPhase>({"staging", "ready", "uploading", "complete", "tombstoned", "cleaned"},
                                    "one of `staging`, `ready`, `uploading`, `complete`, `tombstoned`, `cleaned`");
  expect_enum_family<SourceKind>({"accepted_dictation", "accepted_meeting", "recording", "paid_notes_input",
                                  "paid_notes_result", "retained_legacy"},
                                 "one of `accepted_dictation`, `accepted_meeting`, `recording`, `paid_notes_input`, "
                                 "`paid_notes_result`, `retained_legacy`");
  expect_enum_family<TransportMode>({"enabled", "opted_out", "detached_restore"},
                                    "one of `enabled`, `opted_out`, `detached_restore`");
  expect_enum_family<FieldValueState>({"inherit", "value"}, "`inherit` or `value`");
  expect_enum_family<ReconcileCommandTag>({"checkpoint", "incarnate"}, "`checkpoint` or `incarnate`");
  expect_enum_family<ResetCommandTag>({"challenge", "authorize", "commit", "context"},
                                      "one of `challenge`, `authorize`, `commit`, `context`");
  expect_enum_family<FreshRecoveryCommandTag>({"challenge", "authorize", "context", "prove"},
                                              "one of `challenge`, `authorize`, `context`, `prove`");
  expect_enum_family<RotationCommandTag>({"begin", "context", "stage", "activate", "current-bundle"},
                                         "one of `begin`, `context`, `stage`, `activate`, `current-bundle`");
  expect_enum_family<Timing>({"provider", "legacy_cue", "unknown"}, "one of `provider`, `legacy_cue`, `unknown`");
}

constexpr std::string_view kEnrollmentCommandNames =
    "one of `retire-expired`, `retire_expired`, `status`, `backup`, `reserve`, `context`, `offer`, `consent`, "
    "`stage`, `approve`, `ack`, `challenge`, `recovery_prove`, `activate`, `request`, `pending`, `devices`, "
    "`revoke`, `web_password_status`, `web_password_rewrap`, `protection_status`, `protection_deposit`, "
    "`protection_enable_begin`, `protection_enable_cancel`, `protection_disable`, `password_status`, "
    "`password_prepare`, `password_verify`, `password_set`, `password_clear`, `password_reset_code`, "
    "`password_reset_begin`, `password_reset_status`, `password_reset_pending`, `password_reset_approve`, "
    "`password_reset_deny`, `stepup_status`, `stepup_code_send`, `stepup_confirm`";

TEST(SyncEnumerations, EnrollmentCommandTagAndItsAlias) {
  const std::vector<std::string> names = {
      "retire_expired", "status", "backup", "reserve", "context", "offer", "consent", "stage", "approve", "ack",
      "challenge", "recovery_prove", "activate", "request", "pending", "devices", "revoke", "web_password_status",
      "web_password_rewrap", "protection_status", "protection_deposit", "protection_enable_begin",
      "protection_enable_cancel", "protection_disable", "password_status", "password_prepare", "password_verify",
      "password_set", "password_clear", "password_reset_code", "password_reset_begin", "password_reset_status",
      "password_reset_pending", "password_reset_approve", "password_reset_deny", "stepup_status",
      "stepup_code_send", "stepup_confirm"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto r = codec::read_json_text<EnrollmentCommandTag>("\"" + names[i] + "\"");
    ASSERT_TRUE(r) << names[i];
    EXPECT_EQ(static_cast<std::size_t>(*r), i);
    EXPECT_EQ(codec::write_json(*r), "\"" + names[i] + "\"");
  }
  EXPECT_EQ(*codec::read_json_text<EnrollmentCommandTag>(R"("retire-expired")"), EnrollmentCommandTag::retire_expired);
  EXPECT_EQ(*codec::read_json_text<EnrollmentCommandTag>(R"({"retire-expired":null})"),
            EnrollmentCommandTag::retire_expired);
  EXPECT_EQ(*read_unit_value<EnrollmentCommandTag>(nlohmann::json("retire-expired")),
            EnrollmentCommandTag::retire_expired);
  EXPECT_EQ(codec::read_json_text<EnrollmentCommandTag>(R"("Retire-expired")").error().text(),
            "unknown variant `Retire-expired`, expected " + std::string(kEnrollmentCommandNames) +
                " at line 1 column 16");
  EXPECT_EQ(codec::read_json_text<RotationCommandTag>(R"("current_bundle")").error().message,
            "unknown variant `current_bundle`, expected one of `begin`, `context`, `stage`, `activate`, "
            "`current-bundle`");
  EXPECT_EQ(codec::read_json_text<Timing>(R"("legacy-cue")").error().message,
            "unknown variant `legacy-cue`, expected one of `provider`, `legacy_cue`, `unknown`");
  EXPECT_EQ(codec::read_json_text<FieldValueState>(R"("inherited")").error().message,
            "unknown variant `inherited`, expected `inherit` or `value`");
}

struct FormCase {
  std::string_view input;
  std::string_view from_text;   // with position
  std::string_view from_value;  // the same JSON parsed first
};

TEST(UnitValue, TextAndParsedValueRules) {
  const FormCase cases[] = {
      {R"({})", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"challenge":null,"prove":null})", "expected value at line 1 column 17",
       "invalid value: map, expected map with a single key"},
      {R"({"begin":{}})", "invalid type: map, expected unit at line 1 column 9", "invalid type: map, expected unit"},
      {R"({"begin":0})", "invalid type: integer `0`, expected unit at line 1 column 10",
       "invalid type: integer `0`, expected unit"},
      {R"(5)", "expected value at line 1 column 1", "invalid type: integer `5`, expected string or map"},
      {R"(null)", "expected value at line 1 column 1", "invalid type: unit value, expected string or map"},
      {R"(["begin"])", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
      {R"({"nope":null})",
       "unknown variant `nope`, expected one of `challenge`, `authorize`, `context`, `prove` at line 1 column 7",
       "unknown variant `nope`, expected one of `challenge`, `authorize`, `context`, `prove`"},
  };
  for (const auto& c : cases) {
    // Rotation tags for "begin", fresh-recovery tags otherwise: both follow the one rule.
    const bool rotation = c.input.find("begin") != std::string_view::npos;
    std::string text_error;
    std::string value_error;
    if (rotation) {
      codec::JsonReader r(c.input);
      RotationCommandTag t{};
      EXPECT_FALSE(parse_unit_value(r, t)) << c.input;
      text_error = r.error().text();
      value_error = read_unit_value<RotationCommandTag>(nlohmann::json::parse(c.input)).error().text();
    } else {
      codec::JsonReader r(c.input);
      FreshRecoveryCommandTag t{};
      EXPECT_FALSE(parse_unit_value(r, t)) << c.input;
      text_error = r.error().text();
      value_error = read_unit_value<FreshRecoveryCommandTag>(nlohmann::json::parse(c.input)).error().text();
    }
    EXPECT_EQ(text_error, c.from_text) << c.input;
    EXPECT_EQ(value_error, c.from_value) << c.input;
  }
  // The text reader stops right after the value.
  codec::JsonReader r(R"( {"begin":null} ,)");
  RotationCommandTag t{};
  ASSERT_TRUE(parse_unit_value(r, t));
  EXPECT_EQ(t, RotationCommandTag::begin);
  EXPECT_EQ(r.peek_ws(), ',');
  // Escapes are decoded before matching; a broken null is refused.
  EXPECT_EQ(*codec::read_json_text<Timing>(R"("legacy\u005fcue")"), Timing::legacy_cue);
  EXPECT_EQ(codec::read_json_text<Timing>(R"({"unknown":nul})").error().text(), "expected ident at line 1 column 15");
}

struct Holder {
  std::optional<LocalDestination> destination;
  static constexpr std::string_view record_name = "Record";
  static constexpr auto fields = std::tuple{codec::field<&Holder::destination>("destination", codec::nullable)};
};

TEST(LocalDestinationCodec, Forms) {
  const LocalDestination mac{LocalDestination::Kind::mac_only, "prod", "acct"};
  for (std::string_view in : {R"({"mac_only":["prod","acct"]})", R"({"mac_only":{"account":"acct","environment":"prod"}})",
                              R"( { "mac_only" : { "environment" : "prod" , "account" : "acct" } } )"}) {
    auto r = codec::read_json_text<LocalDestination>(in);
    ASSERT_TRUE(r) << in << ": " << r.error().text();
    EXPECT_EQ(*r, mac);
    auto v = codec::read_json_value<LocalDestination>(nlohmann::json::parse(in));
    ASSERT_TRUE(v) << in << ": " << v.error().text();
    EXPECT_EQ(*v, mac);
  }
  EXPECT_EQ(codec::write_json(mac), R"({"mac_only":{"environment":"prod","account":"acct"}})");
  auto none = codec::read_json_text<Holder>(R"({"destination":null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->destination);
  auto some = codec::read_json_text<Holder>(R"({"destination":{"pending_upload":["e","a"]}})");
  ASSERT_TRUE(some && some->destination);
  EXPECT_EQ(some->destination->kind, LocalDestination::Kind::pending_upload);

  const FormCase cases[] = {
      {R"({"mac_only":["prod"]})",
       "invalid length 1, expected struct variant LocalDestination::MacOnly with 2 elements at line 1 column 20",
       "invalid length 1, expected struct variant LocalDestination::MacOnly with 2 elements"},
      {R"({"pending_upload":[]})",
       "invalid length 0, expected struct variant LocalDestination::PendingUpload with 2 elements at line 1 column 20",
       "invalid length 0, expected struct variant LocalDestination::PendingUpload with 2 elements"},
      {R"({"mac_only":["e","a","x"]})", "trailing characters at line 1 column 22",
       "invalid length 3, expected fewer elements in array"},
      {R"("mac_only")", "invalid type: unit variant, expected struct variant at line 1 column 10",
       "invalid type: unit variant, expected struct variant"},
      {R"("elsewhere")", "unknown variant `elsewhere`, expected `pending_upload` or `mac_only` at line 1 column 11",
       "unknown variant `elsewhere`, expected `pending_upload` or `mac_only`"},
      {R"({"mac_only":{"environment":"e"}})", "missing field `account` at line 1 column 31", "missing field `account`"},
      {R"({"mac_only":{}})", "missing field `environment` at line 1 column 14", "missing field `environment`"},
      {R"({"mac_only":{"environment":"e","env":"x"}})",
       "unknown field `env`, expected `environment` or `account` at line 1 column 36",
       "unknown field `env`, expected `environment` or `account`"},
      {R"({"mac_only":5})", "invalid type: integer `5`, expected struct variant LocalDestination::MacOnly at line 1 column 13",
       "invalid type: integer `5`, expected struct variant LocalDestination::MacOnly"},
      {R"({"mac_only":["e","a"],"x":1})", "expected value at line 1 column 21",
       "invalid value: map, expected map with a single key"},
      {R"(5)", "expected value at line 1 column 1", "invalid type: integer `5`, expected string or map"},
  };
  for (const auto& c : cases) {
    auto t = codec::read_json_text<LocalDestination>(c.input);
    ASSERT_FALSE(t) << c.input;
    EXPECT_EQ(t.error().text(), c.from_text) << c.input;
    auto v = codec::read_json_value<LocalDestination>(nlohmann::json::parse(c.input));
    ASSERT_FALSE(v) << c.input;
    EXPECT_EQ(v.error().text(), c.from_value) << c.input;
  }
  EXPECT_EQ(codec::read_json_text<LocalDestination>(R"({"mac_only":{"environment":"e","environment":"e"}})")
                .error()
                .message,
            "duplicate field `environment`");
  codec::JsonReader deep(R"([{"mac_only":["e","a"]}])", true, 3);
  std::vector<LocalDestination> out;
  EXPECT_FALSE(codec::Codec<std::vector<LocalDestination>>::read(deep, out));
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace zuvo::core::sync
