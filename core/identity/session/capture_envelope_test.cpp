#include "core/identity/session/capture_envelope.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "core/identity/session/session_binding.h"

namespace zuvo::core::identity {
namespace {

const InstallationUuid kUuid = *parse_installation_uuid("00112233-4455-6677-8899-aabbccddeeff");
const SessionIdentity kAlice{kUuid, VerifiedScope{"prod", "user_alice"}, 4};
const std::string kFreshUid = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
const std::string kHash(64, 'a');

LegacyRestoreKey legacy_key() {
  return LegacyRestoreKey{"history", "take", "rec-1", SubjectHashBinding{"0123456789abcdef" + std::string(48, 'f')},
                          "prod", SourceKind::device_recording, "dev-9"};
}

CaptureIdentityEnvelopeV1 canonical() {
  return CaptureIdentityEnvelopeV1{1,
                                   IdentityKind::canonical_capture_v1,
                                   TakeKey{"take-1", session_binding_text(kAlice), 11, 2},
                                   SourceOrigin{SourceKind::local_microphone, std::nullopt, "conn", std::nullopt},
                                   VerifiedBinding{"prod", "user_alice"},
                                   AllocatorReceipt{kUuid, 4, 11, 6}};
}

CaptureIdentityEnvelopeV1 legacy() {
  const LegacyRestoreKey key = legacy_key();
  return CaptureIdentityEnvelopeV1{1,
                                   IdentityKind::legacy_restore_v1,
                                   TakeKey{"rec-1", *encode_legacy_restore_key(key), 0, 0},
                                   SourceOrigin{SourceKind::device_recording, "dev-9", std::nullopt, std::nullopt},
                                   key.binding,
                                   std::nullopt};
}

TEST(AccountEpoch, FormsByPrefixAndLength) {
  EXPECT_EQ(parse_account_epoch(std::string(1024, 'x')), AccountEpoch{LegacyFreeText{std::string(1024, 'x')}});
  EXPECT_EQ(parse_account_epoch(std::string(1025, 'x')).error().code, "invalid_account_epoch");
  EXPECT_EQ(parse_account_epoch("").error().code, "invalid_account_epoch");
  EXPECT_EQ(parse_account_epoch(session_binding_text(kAlice)), AccountEpoch{kAlice});
  EXPECT_EQ(parse_account_epoch("tse1:AAAA").error().code, "invalid_account_epoch");
}

TEST(AccountEpoch, LegacyRestoreKeyRoundTripsEveryBinding) {
  const AccountBinding bindings[] = {std::monostate{}, InstallationAnonymousBinding{kUuid},
                                     VerifiedBinding{"prod", "subject"}, ClearSubjectBinding{"subject"},
                                     SubjectHashBinding{"0123456789abcdef" + std::string(48, 'f')}};
  for (const auto& binding : bindings) {
    LegacyRestoreKey key = legacy_key();
    key.binding = binding;
    const auto text = encode_legacy_restore_key(key);
    ASSERT_TRUE(text) << binding.index();
    EXPECT_TRUE(text->starts_with("tlr1:"));
    EXPECT_EQ(text->find('='), std::string::npos);
    EXPECT_EQ(parse_account_epoch(*text), AccountEpoch{key}) << binding.index();
  }
  LegacyRestoreKey bare = legacy_key();
  bare.environment_binding.reset();
  bare.device_id.reset();
  bare.source_kind = SourceKind::history_recording;
  EXPECT_EQ(parse_account_epoch(*encode_legacy_restore_key(bare)), AccountEpoch{bare});
}

TEST(AccountEpoch, LegacyRestoreKeyRefusals) {
  const std::string text = *encode_legacy_restore_key(legacy_key());
  auto raw = *base::base64_decode_to_string(text.substr(5), base::Base64Alphabet::url_safe, base::Base64Padding::none);
  const auto encode = [](std::string_view bytes) {
    return "tlr1:" + base::base64_encode(bytes, base::Base64Alphabet::url_safe, false);
  };
  EXPECT_EQ(parse_account_epoch(encode(raw + "x")).error().code, "invalid_account_epoch");
  EXPECT_EQ(parse_account_epoch(encode(raw.substr(0, raw.size() - 1))).error().code, "invalid_account_epoch");
  EXPECT_EQ(parse_account_epoch(text + "=").error().code, "invalid_account_epoch");

  struct Case {
    const char* name;
    void (*change)(LegacyRestoreKey&);
    const char* code;
  };
  const Case cases[] = {
      {"empty namespace", [](LegacyRestoreKey& k) { k.name_space.clear(); }, "invalid_namespace"},
      {"long family", [](LegacyRestoreKey& k) { k.record_family.assign(33, 'f'); }, "invalid_record_family"},
      {"long record id", [](LegacyRestoreKey& k) { k.record_id.assign(65, 'r'); }, "invalid_record_id"},
      {"upper-case hash", [](LegacyRestoreKey& k) { k.binding = SubjectHashBinding{std::string(64, 'A')}; },
       "invalid_subject_hash"},
      {"long subject", [](LegacyRestoreKey& k) { k.binding = ClearSubjectBinding{std::string(65, 's')}; },
       "invalid_subject"},
      {"empty environment binding", [](LegacyRestoreKey& k) { k.environment_binding = ""; },
       "invalid_environment_binding"},
      {"history with device", [](LegacyRestoreKey& k) { k.source_kind = SourceKind::history_recording; },
       "invalid_history_recording_origin"},
      {"long device id", [](LegacyRestoreKey& k) { k.device_id = std::string(65, 'd'); }, "invalid_device_id"},
      {"namespace first", [](LegacyRestoreKey& k) { k.name_space.clear(); k.record_id.clear(); },
       "invalid_namespace"},
  };
  for (const auto& c : cases) {
    LegacyRestoreKey key = legacy_key();
    c.change(key);
    EXPECT_EQ(validate_legacy_restore_key(key).error().code, c.code) << c.name;
    EXPECT_EQ(encode_legacy_restore_key(key).error().code, c.code) << c.name;
  }
}

TEST(CaptureEnvelope, GoodEnvelopesPass) {
  EXPECT_TRUE(validate_capture_envelope(canonical()));
  EXPECT_TRUE(validate_capture_envelope(legacy()));
  CaptureIdentityEnvelopeV1 history = canonical();
  history.take_key.uid = kFreshUid;
  history.take_key.connection_generation = 0;
  history.source_origin = SourceOrigin{SourceKind::history_recording, {}, {}, {}};
  EXPECT_TRUE(validate_capture_envelope(history));
}

TEST(CaptureEnvelope, FirstFailureWins) {
  using Change = void (*)(CaptureIdentityEnvelopeV1&);
  struct Case {
    const char* name;
    CaptureIdentityEnvelopeV1 (*start)();
    Change change;
    const char* code;
  };
  const Case cases[] = {
      {"schema 2", canonical, [](CaptureIdentityEnvelopeV1& e) { e.schema_version = 2; e.take_key.uid.clear(); },
       "unsupported_schema_version"},
      {"empty uid", canonical, [](CaptureIdentityEnvelopeV1& e) { e.take_key.uid.clear(); }, "invalid_uid"},
      {"uid with zero byte", canonical, [](CaptureIdentityEnvelopeV1& e) { e.take_key.uid = std::string("a\0", 2); },
       "invalid_uid"},
      {"long device id", canonical, [](CaptureIdentityEnvelopeV1& e) { e.source_origin.device_id = std::string(65, 'd'); },
       "invalid_device_id"},
      {"upper-case hash binding", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.original_account_binding = SubjectHashBinding{std::string(64, 'A')}; },
       "invalid_subject_hash"},
      {"empty epoch", canonical, [](CaptureIdentityEnvelopeV1& e) { e.take_key.account_epoch.clear(); },
       "invalid_account_epoch"},
      {"tse1 epoch in legacy kind", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.identity_kind = IdentityKind::legacy_restore_v1; }, "identity_kind_mismatch"},
      {"free text epoch", canonical, [](CaptureIdentityEnvelopeV1& e) { e.take_key.account_epoch = "acct-7"; },
       "identity_kind_mismatch"},
      {"capture generation 0", canonical, [](CaptureIdentityEnvelopeV1& e) { e.take_key.capture_generation = 0; },
       "reserved_capture_generation"},
      {"history uid not a UUID", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.source_origin = SourceOrigin{SourceKind::history_recording, {}, {}, {}}; },
       "invalid_fresh_uid"},
      {"history with connection generation", canonical,
       [](CaptureIdentityEnvelopeV1& e) {
         e.take_key.uid = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
         e.source_origin = SourceOrigin{SourceKind::history_recording, {}, {}, {}};
       },
       "invalid_history_recording_generation"},
      {"unknown origin", canonical, [](CaptureIdentityEnvelopeV1& e) { e.source_origin.kind = SourceKind::unknown; },
       "unknown_source_origin"},
      {"other account binding", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.original_account_binding = VerifiedBinding{"prod", "user_bob"}; },
       "binding_mismatch"},
      {"absent binding", canonical, [](CaptureIdentityEnvelopeV1& e) { e.original_account_binding = std::monostate{}; },
       "binding_mismatch"},
      {"no receipt", canonical, [](CaptureIdentityEnvelopeV1& e) { e.allocator_receipt.reset(); },
       "missing_allocator_receipt"},
      {"receipt of older generation", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.allocator_receipt->session_generation = 3; }, "receipt_mismatch"},
      {"receipt of other capture", canonical,
       [](CaptureIdentityEnvelopeV1& e) { e.allocator_receipt->capture_generation = 12; }, "receipt_mismatch"},
      {"receipt without write", canonical, [](CaptureIdentityEnvelopeV1& e) { e.allocator_receipt->write_sequence = 0; },
       "receipt_mismatch"},
      {"legacy epoch in canonical kind", legacy,
       [](CaptureIdentityEnvelopeV1& e) { e.identity_kind = IdentityKind::canonical_capture_v1; },
       "identity_kind_mismatch"},
      {"legacy generations", legacy, [](CaptureIdentityEnvelopeV1& e) { e.take_key.connection_generation = 1; },
       "legacy_generation_not_zero"},
      {"legacy receipt", legacy, [](CaptureIdentityEnvelopeV1& e) { e.allocator_receipt = AllocatorReceipt{}; },
       "legacy_receipt_present"},
      {"legacy uid", legacy, [](CaptureIdentityEnvelopeV1& e) { e.take_key.uid = "rec-2"; }, "uid_mismatch"},
      {"legacy kind", legacy, [](CaptureIdentityEnvelopeV1& e) { e.source_origin.kind = SourceKind::phone_relay; },
       "origin_mismatch"},
      {"legacy device", legacy, [](CaptureIdentityEnvelopeV1& e) { e.source_origin.device_id.reset(); },
       "origin_mismatch"},
      {"legacy binding", legacy, [](CaptureIdentityEnvelopeV1& e) { e.original_account_binding = std::monostate{}; },
       "binding_mismatch"},
  };
  for (const auto& c : cases) {
    CaptureIdentityEnvelopeV1 envelope = c.start();
    c.change(envelope);
    const auto checked = validate_capture_envelope(envelope);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().code, c.code) << c.name;
  }
}

TEST(SourceRequest, Conversion) {
  struct Case {
    const char* name;
    SourceIdentityRequest request;
    const char* code;  // empty: accepted
  };
  const Case cases[] = {
      {"fresh local", FreshLocalRequest{kFreshUid, "conn", 3}, ""},
      {"fresh local upper-case uid", FreshLocalRequest{"AAAAAAAA-bbbb-4ccc-8ddd-eeeeeeeeeeee", {}, 0},
       "invalid_fresh_uid"},
      {"fresh local long connection", FreshLocalRequest{kFreshUid, std::string(65, 'c'), 0}, "invalid_connection_id"},
      {"fresh history", FreshHistoryRequest{kFreshUid}, ""},
      {"fresh history not a UUID", FreshHistoryRequest{"take-1"}, "invalid_fresh_uid"},
      {"device recording", ExplicitSourceRequest{"u", SourceKind::device_recording, "d", {}, 2, 1}, ""},
      {"device recording without device", ExplicitSourceRequest{"u", SourceKind::device_recording, {}, "c", {}, 0},
       "invalid_source_identity"},
      {"phone relay by connection", ExplicitSourceRequest{"u", SourceKind::phone_relay, {}, "c", {}, 0}, ""},
      {"phone relay with neither", ExplicitSourceRequest{"u", SourceKind::phone_relay, {}, {}, {}, 0},
       "invalid_source_identity"},
      {"meeting capture", ExplicitSourceRequest{"u", SourceKind::meeting_capture, {}, {}, {}, 0}, ""},
      {"meeting capture with device", ExplicitSourceRequest{"u", SourceKind::meeting_capture, "d", {}, {}, 0},
       "invalid_source_identity"},
      {"explicit local microphone", ExplicitSourceRequest{"u", SourceKind::local_microphone, {}, "c", {}, 0},
       "invalid_source_identity"},
      {"explicit history", ExplicitSourceRequest{kFreshUid, SourceKind::history_recording, {}, {}, {}, 0},
       "invalid_source_identity"},
      {"explicit long uid", ExplicitSourceRequest{std::string(129, 'u'), SourceKind::meeting_capture, {}, {}, {}, 0},
       "invalid_source_identity"},
      {"explicit empty device", ExplicitSourceRequest{"u", SourceKind::device_recording, "", {}, {}, 0},
       "invalid_source_identity"},
  };
  for (const auto& c : cases) {
    const auto converted = convert_source_request(c.request);
    if (*c.code == '\0') {
      EXPECT_TRUE(converted) << c.name;
    } else {
      ASSERT_FALSE(converted) << c.name;
      EXPECT_EQ(converted.error().code, c.code) << c.name;
    }
  }
  const auto local = convert_source_request(FreshLocalRequest{kFreshUid, "conn", 3});
  EXPECT_EQ(*local, (SourceIdentity{kFreshUid, SourceOrigin{SourceKind::local_microphone, {}, "conn", {}}, 3}));
  const auto history = convert_source_request(FreshHistoryRequest{kFreshUid});
  EXPECT_EQ(*history, (SourceIdentity{kFreshUid, SourceOrigin{SourceKind::history_recording, {}, {}, {}}, 0}));
}

}  // namespace
}  // namespace zuvo::core::identity
