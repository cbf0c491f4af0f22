#include "dictation-runtime/session_store/session_records.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace zuvo::dictation_runtime {
namespace {

const char* kUuid = "0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e";

StoredRecord sample_record() {
  StoredRecord r;
  r.installation_uuid = *base::Uuid::parse(kUuid);
  r.account_scope = AccountScope::verified("prod", "user_42");
  r.generation = 3;
  r.capture_high_water = 17;
  r.write_sequence = 9;
  r.last_transition = TransitionNote{TransitionReason::account_switched, 2};
  return r;
}

TEST(SessionRecords, RecordIsWrittenAsPrettyJsonInMemberOrder) {
  EXPECT_EQ(encode_stored_record(sample_record()),
            "{\n"
            "  \"formatVersion\": 1,\n"
            "  \"installationUuid\": \"0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e\",\n"
            "  \"accountScope\": {\n"
            "    \"kind\": \"verified\",\n"
            "    \"environment\": \"prod\",\n"
            "    \"backendSubject\": \"user_42\"\n"
            "  },\n"
            "  \"generation\": 3,\n"
            "  \"captureHighWater\": 17,\n"
            "  \"writeSequence\": 9,\n"
            "  \"lastTransition\": {\n"
            "    \"reason\": \"account_switched\",\n"
            "    \"fromGeneration\": 2\n"
            "  }\n"
            "}");
  StoredRecord fresh = sample_record();
  fresh.account_scope = AccountScope::anonymous();
  fresh.last_transition.reset();
  EXPECT_EQ(encode_stored_record(fresh),
            "{\n"
            "  \"formatVersion\": 1,\n"
            "  \"installationUuid\": \"0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e\",\n"
            "  \"accountScope\": {\n"
            "    \"kind\": \"installation_anonymous\"\n"
            "  },\n"
            "  \"generation\": 3,\n"
            "  \"captureHighWater\": 17,\n"
            "  \"writeSequence\": 9,\n"
            "  \"lastTransition\": null\n"
            "}");
}

TEST(SessionRecords, WrittenRecordsReadBackEqual) {
  StoredRecord with_note = sample_record();
  StoredRecord without = sample_record();
  without.last_transition.reset();
  without.account_scope = AccountScope::anonymous();
  StoredRecord first = sample_record();
  first.last_transition = TransitionNote{TransitionReason::fresh_installation, std::nullopt};
  for (const auto& record : {with_note, without, first}) {
    auto back = decode_stored_record(encode_stored_record(record));
    ASSERT_TRUE(back.has_value()) << back.error().text();
    EXPECT_EQ(*back, record);
  }
}

// Text in, and either the record's notable parts or the exact error.
TEST(SessionRecords, StrictDecodeTable) {
  const std::string head = std::string(R"({"formatVersion":1,"installationUuid":")") + kUuid + R"(",)";
  const std::string scope = R"("accountScope":{"kind":"installation_anonymous"},)";
  const std::string counters = R"("generation":1,"captureHighWater":0,"writeSequence":1)";
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {head + scope + counters + "}", ""},
      {head + scope + counters + R"(,"lastTransition":null})", ""},
      {head + scope + counters + R"(,"lastTransition":{"reason":"revoked"}})", ""},
      {head + scope + counters + R"(,"extra":1})", "unknown field `extra`, expected one of `formatVersion`, `installationUuid`, `accountScope`, `generation`, `captureHighWater`, `writeSequence`, `lastTransition` at line 1 column 187"},
      {head + scope + counters + R"(,"generation":2})", "duplicate field `generation` at line 1 column 192"},
      {head + scope + R"("generation":1,"writeSequence":1})", "missing field `captureHighWater` at line 1 column 159"},
      {head + scope + R"("generation":-1,"captureHighWater":0,"writeSequence":1})", "invalid value: integer `-1`, expected u64 at line 1 column 141"},
      {head + scope + R"("generation":18446744073709551616,"captureHighWater":0,"writeSequence":1})", "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 159"},
      {R"({"formatVersion":4294967296,"installationUuid":")" + std::string(kUuid) + R"(",)" + scope + counters + "}", "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {R"({"formatVersion":"2","installationUuid":")" + std::string(kUuid) + R"(",)" + scope + counters + "}", "invalid type: string \"2\", expected u32 at line 1 column 20"},
      {R"({"formatVersion":1,"installationUuid":"not-a-uuid",)" + scope + counters + "}", "invalid value: string \"not-a-uuid\", expected a UUID at line 1 column 50"},
      {head + scope + counters + "} x", "trailing characters at line 1 column 182"},
      {head + R"("accountScope":{"kind":"team"},)" + counters + "}", "unknown variant `team`, expected `installation_anonymous` or `verified` at line 1 column 107"},
      {head + R"("accountScope":{"kind":"verified","environment":"e"},)" + counters + "}", "missing field `backendSubject` at line 1 column 129"},
      {head + R"("accountScope":{"kind":"verified","environment":"e","backendSubject":"s","x":1},)" + counters + "}", "unknown field `x`, expected `environment` or `backendSubject` at line 1 column 156"},
      {head + scope + counters + R"(,"lastTransition":{"reason":"lost","fromGeneration":1}})", "unknown variant `lost`, expected one of `sign_in`, `sign_out`, `account_switched`, `revoked`, `scope_reconciled`, `fresh_installation` at line 1 column 213"},
      {head + scope + counters + R"(,"lastTransition":{"reason":"sign_in","fromGeneration":1,"at":5}})", "unknown field `at`, expected `reason` or `fromGeneration` at line 1 column 240"},
      {head + scope + counters + R"(,"lastTransition":{"fromGeneration":1}})", "missing field `reason` at line 1 column 217"},
  };
  for (const auto& c : cases) {
    auto got = decode_stored_record(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << c.text << "\n" << (got ? "" : got.error().text());
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error().text(), c.error) << c.text;
    }
  }
}

TEST(SessionRecords, NewerFormatIsToldBeforeTheStrictDecode) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"formatVersion":2,"anything":"else"})", true},
      {R"({"formatVersion":7})", true},
      {R"({"formatVersion":1,"x":1})", false},
      {R"({"formatVersion":0})", false},
      {R"({"formatVersion":-3})", false},
      {R"({"formatVersion":2.5})", false},
      {R"({"formatVersion":"2"})", false},
      {R"({"other":2})", false},
      {R"([2])", false},
      {R"({"formatVersion":2)", false},
  };
  for (const auto& [text, newer] : cases) EXPECT_EQ(is_newer_format(text), newer) << text;
}

TEST(SessionRecords, RecordCheckCodes) {
  struct Case {
    void (*change)(StoredRecord&);
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {[](StoredRecord&) {}, std::nullopt},
      {[](StoredRecord& r) { r.format_version = 0; }, "future_format"},
      {[](StoredRecord& r) { r.format_version = 2; }, "future_format"},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified("", "s"); }, "invalid_environment"},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified(std::string(33, 'e'), "s"); },
       "invalid_environment"},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified(std::string(32, 'e'), "s"); }, std::nullopt},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified(std::string("e\0v", 3), "s"); },
       "invalid_environment"},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified("e", std::string(65, 's')); },
       "invalid_backend_subject"},
      {[](StoredRecord& r) { r.account_scope = AccountScope::verified("e", std::string(64, 's')); }, std::nullopt},
      {[](StoredRecord& r) { r.generation = 0; }, "corrupt_record"},
      {[](StoredRecord& r) { r.write_sequence = 0; }, "corrupt_record"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    StoredRecord r = sample_record();
    cases[i].change(r);
    EXPECT_EQ(check_record(r), cases[i].code) << "case " << i;
  }
}

TEST(SessionRecords, OwnerMarkerIsCompactAndStrict) {
  const OwnerMarker marker{4242, "5f0c1d2e-3b4a-4c5d-8e6f-708192a3b4c5", "zuvo-windows", 1700000000123};
  const std::string text =
      R"({"pid":4242,"ownerToken":"5f0c1d2e-3b4a-4c5d-8e6f-708192a3b4c5","ownerLabel":"zuvo-windows","openedAtUnixMs":1700000000123})";
  EXPECT_EQ(encode_owner_marker(marker), text);
  EXPECT_EQ(decode_owner_marker(text), marker);
  const std::pair<std::string, std::string> bad[] = {
      {R"({"pid":1,"ownerToken":"t","ownerLabel":"l"})", "missing field `openedAtUnixMs` at line 1 column 43"},
      {R"({"pid":1,"ownerToken":"t","ownerLabel":"l","openedAtUnixMs":0,"host":"h"})",
       "unknown field `host`, expected one of `pid`, `ownerToken`, `ownerLabel`, `openedAtUnixMs` at line 1 column 68"},
      {R"({"pid":4294967296,"ownerToken":"t","ownerLabel":"l","openedAtUnixMs":0})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
  };
  for (const auto& [in, error] : bad) {
    auto got = decode_owner_marker(in);
    ASSERT_FALSE(got.has_value()) << in;
    EXPECT_EQ(got.error().text(), error) << in;
  }
}

TEST(SessionRecords, OwnerLabelKeepsItsFirst64Characters) {
  const auto long_label = make_owner_marker(7, std::string(70, 'a'), 5);
  EXPECT_EQ(long_label.owner_label, std::string(64, 'a'));
  std::string wide;
  for (int i = 0; i < 64; ++i) wide += "\xC3\xA9";  // é, two bytes each
  EXPECT_EQ(make_owner_marker(7, wide, 5).owner_label, wide);
  EXPECT_EQ(make_owner_marker(7, wide + "\xC3\xA9", 5).owner_label, wide);
  const auto early = make_owner_marker(7, kOwnerLabel, -20);
  EXPECT_EQ(early.opened_at_unix_ms, 0u);
  auto token = base::Uuid::parse(early.owner_token);
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->version(), 4);
  EXPECT_EQ(early.owner_token, token->to_string());
  EXPECT_NE(make_owner_marker(7, kOwnerLabel, 5).owner_token, early.owner_token);
}

TEST(SessionRecords, QuarantineNames) {
  EXPECT_EQ(quarantine_name(1), "session-identity.v1.json.quarantine-1");
  EXPECT_EQ(quarantine_name(12), "session-identity.v1.json.quarantine-12");
}

}  // namespace
}  // namespace zuvo::dictation_runtime
