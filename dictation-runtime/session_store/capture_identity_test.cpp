#include "dictation-runtime/session_store/capture_identity.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::dictation_runtime {
namespace {

const char* kUuid = "0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e";

CaptureIdentityEnvelopeV1 envelope() {
  CaptureIdentityEnvelopeV1 e;
  e.take_key = TakeKey{"take-1", "epoch-a", 18446744073709551615ULL, 2};
  e.source_origin = SourceOrigin{SourceKind::local_microphone, "mic-1", std::nullopt, std::nullopt};
  e.original_account_binding = AccountBinding{VerifiedBinding{"prod", "user"}};
  e.allocator_receipt = AllocatorReceipt{*base::Uuid::parse(kUuid), 3, 4, 5};
  return e;
}

TEST(CaptureIdentity, TextFormKeepsDeclarationOrder) {
  EXPECT_EQ(capture_identity_text(envelope()),
            R"({"schemaVersion":1,"identityKind":"canonical_capture_v1",)"
            R"("takeKey":{"uid":"take-1","accountEpoch":"epoch-a","captureGeneration":18446744073709551615,"connectionGeneration":2},)"
            R"("sourceOrigin":{"kind":"local_microphone","deviceId":"mic-1","connectionId":null},)"
            R"("originalAccountBinding":{"kind":"verified","environment":"prod","backendSubject":"user"},)"
            R"("allocatorReceipt":{"installationUuid":"0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e","sessionGeneration":3,"captureGeneration":4,"writeSequence":5}})");
}

TEST(CaptureIdentity, ValueFormSortsMembersByName) {
  auto e = envelope();
  e.identity_kind = IdentityKind::legacy_restore_v1;
  e.allocator_receipt.reset();
  e.source_origin = SourceOrigin{SourceKind::history_recording, std::nullopt, std::nullopt, 7};
  EXPECT_EQ(capture_identity_value(e).dump(),
            R"({"allocatorReceipt":null,"identityKind":"legacy_restore_v1",)"
            R"("originalAccountBinding":{"backendSubject":"user","environment":"prod","kind":"verified"},)"
            R"("schemaVersion":1,)"
            R"("sourceOrigin":{"connectionId":null,"deviceId":null,"kind":"history_recording","recordingGeneration":7},)"
            R"("takeKey":{"accountEpoch":"epoch-a","captureGeneration":18446744073709551615,"connectionGeneration":2,"uid":"take-1"}})");
  // Counters stay unsigned numbers in the value.
  EXPECT_TRUE(capture_identity_value(e)["takeKey"]["captureGeneration"].is_number_unsigned());
}

TEST(CaptureIdentity, AccountBindingForms) {
  const std::pair<AccountBinding, const char*> cases[] = {
      {AccountBinding{}, R"({"kind":"unknown"})"},
      {AccountBinding{AnonymousBinding{*base::Uuid::parse("0B7E9C1E-4C55-4D7A-9F1E-2F3A4B5C6D7E")}},
       R"({"kind":"installation_anonymous","installationUuid":"0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e"})"},
      {AccountBinding{VerifiedBinding{"e", "s"}}, R"({"kind":"verified","environment":"e","backendSubject":"s"})"},
      {AccountBinding{ClearSubjectBinding{"alice"}}, R"({"kind":"clear_subject","subject":"alice"})"},
      {AccountBinding{SubjectHashBinding{"ab12"}}, R"({"kind":"subject_hash","sha256":"ab12"})"},
  };
  for (const auto& [binding, text] : cases) {
    EXPECT_EQ(base::codec::write_json(binding), text);
    // Written bindings read back as they were (the session core's checks read them).
    EXPECT_EQ(base::codec::read_json_text<AccountBinding>(text), binding) << text;
  }
}

TEST(CaptureIdentity, SourceOriginWithoutRecordingGenerationHasThreeMembers) {
  const SourceOrigin origin{SourceKind::unknown, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(base::codec::write_json(origin), R"({"kind":"unknown","deviceId":null,"connectionId":null})");
  auto e = envelope();
  e.source_origin = origin;
  EXPECT_EQ(capture_identity_value(e)["sourceOrigin"].dump(), R"({"connectionId":null,"deviceId":null,"kind":"unknown"})");
}

}  // namespace
}  // namespace zuvo::dictation_runtime
