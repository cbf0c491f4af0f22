#include "core/take_runtime/take_identity.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zuvo::core::take_runtime {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(TakeIdentityWriters, RecordsAsExactText) {
  const std::pair<std::function<void(std::string&)>, std::string> cases[] = {
      {[](std::string& b) { write_take_key_json(TakeKey{"t\"1", "42", 0, kMax}, b); },
       R"({"uid":"t\"1","accountEpoch":"42","captureGeneration":0,"connectionGeneration":18446744073709551615})"},
      {[](std::string& b) { write_sealed_source_digest_json(SealedSourceDigest{0, "e3b0"}, b); },
       R"({"bytes":0,"sha256":"e3b0"})"},
      {[](std::string& b) { write_admission_json(Admission{7, 9, std::nullopt}, b); },
       R"({"accountGeneration":7,"generation":9,"halfOpenProbeId":null})"},
      {[](std::string& b) { write_admission_json(Admission{7, 9, kMax}, b); },
       R"({"accountGeneration":7,"generation":9,"halfOpenProbeId":18446744073709551615})"},
      {[](std::string& b) {
         write_allocator_receipt_json(
             AllocatorReceipt{*base::Uuid::parse("0B7E9C1E-4C55-4D7A-9F1E-2F3A4B5C6D7E"), 1, 2, 3}, b);
       },
       R"({"installationUuid":"0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e","sessionGeneration":1,"captureGeneration":2,"writeSequence":3})"},
  };
  for (const auto& [write, text] : cases) {
    std::string buffer;
    write(buffer);
    EXPECT_EQ(buffer, text);
    write(buffer);  // appends, and the second text is byte-identical
    EXPECT_EQ(buffer, text + text);
  }
}

TEST(TakeIdentityWriters, CaptureIdentityWithoutReceiptWritesNull) {
  CaptureIdentityEnvelopeV1 e;
  e.take_key = TakeKey{"u", "1", 2, 3};
  e.source_origin = SourceOrigin{SourceKind::phone_relay, std::nullopt, "c", std::nullopt};
  std::string buffer;
  write_capture_identity_json(e, buffer);
  EXPECT_EQ(buffer,
            R"({"schemaVersion":1,"identityKind":"canonical_capture_v1",)"
            R"("takeKey":{"uid":"u","accountEpoch":"1","captureGeneration":2,"connectionGeneration":3},)"
            R"("sourceOrigin":{"kind":"phone_relay","deviceId":null,"connectionId":"c"},)"
            R"("originalAccountBinding":{"kind":"unknown"},"allocatorReceipt":null})");
}

// The ticket's members after "capture", "logicalTakeId", "intentDigest" and "start".
std::string ticket(const std::optional<SealedSourceDigest>& digest) {
  std::string b = R"({"logicalTakeId":"L")";
  write_online_admission_member(Admission{1, 2, std::nullopt}, b);
  if (digest) write_sealed_source_member(digest, b);
  b += '}';
  return b;
}

TEST(TakeIdentityWriters, TicketMembers) {
  EXPECT_EQ(ticket(std::nullopt),
            R"({"logicalTakeId":"L","onlineAdmission":{"accountGeneration":1,"generation":2,"halfOpenProbeId":null}})");
  EXPECT_EQ(ticket(SealedSourceDigest{12, "ab"}),
            R"({"logicalTakeId":"L","onlineAdmission":{"accountGeneration":1,"generation":2,"halfOpenProbeId":null},)"
            R"("sealedSource":{"bytes":12,"sha256":"ab"}})");

  // As the first member of an object: no separator; an absent digest is null.
  std::string b = "{";
  write_sealed_source_member(std::nullopt, b);
  EXPECT_EQ(b, R"({"sealedSource":null)");
}

TEST(TakeIdentityWriters, AdmissionFromBreakerReceipt) {
  EXPECT_EQ(admission_from_receipt({4, 5, false, 99}), (Admission{4, 5, std::nullopt}));
  EXPECT_EQ(admission_from_receipt({4, 5, true, 0}), (Admission{4, 5, 0}));
}

TEST(StageName, ReadsExactNamesOnly) {
  const std::pair<std::string_view, std::optional<StageName>> cases[] = {
      {"none", StageName::none},         {"begun", StageName::begun}, {"rotating", StageName::rotating},
      {"activated", StageName::activated}, {"Begun", std::nullopt},     {"none ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_stage_name(text);
    if (want) {
      ASSERT_TRUE(got.has_value()) << text;
      EXPECT_EQ(*got, *want);
    } else {
      ASSERT_FALSE(got.has_value()) << text;
      EXPECT_EQ(got.error().message, "unknown variant `" + std::string(text) +
                                         "`, expected one of `none`, `begun`, `rotating`, `activated`");
    }
  }
}

}  // namespace
}  // namespace zuvo::core::take_runtime
