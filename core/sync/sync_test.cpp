#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/codec/json_value.h"
#include "core/sync/canonical_json.h"
#include "core/sync/counter.h"
#include "core/sync/sync_error.h"

namespace zuvo::core::sync {
namespace {

namespace codec = base::codec;
using codec::field;

TEST(Counter, DecimalStrings) {
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"", "counter must be a canonical decimal string"},
      {"00", "counter must be a canonical decimal string"},
      {"01", "counter must be a canonical decimal string"},
      {"+1", "counter must be a canonical decimal string"},
      {"-1", "counter must be a canonical decimal string"},
      {" 7", "counter must be a canonical decimal string"},
      {"7.0", "counter must be a canonical decimal string"},
      {"9223372036854775808", "counter_overflow"},
      {"18446744073709551615", "counter_overflow"},
      {"18446744073709551616", "number too large to fit in target type"},
  };
  for (const auto& [text, message] : bad) EXPECT_EQ(counter_from_decimal_string(text).error(), message) << text;
  EXPECT_EQ(counter_from_decimal_string("0")->value(), 0u);
  EXPECT_EQ(counter_from_decimal_string("9223372036854775807")->value(), Counter::kMax);
}

TEST(Counter, ArithmeticNeverWraps) {
  EXPECT_EQ(counter_next(*counter_new(9223372036854775806ull))->value(), Counter::kMax);
  EXPECT_EQ(counter_next(*counter_new(Counter::kMax)).error(), sync_error_from_code("counter_overflow"));
  EXPECT_EQ(counter_new(Counter::kMax + 1).error().text, "counter_overflow");
}

TEST(Counter, JsonForms) {
  EXPECT_EQ(codec::write_json(*counter_new(42)), R"("42")");
  EXPECT_EQ(counter_to_json_value(*counter_new(42)), nlohmann::json("42"));
  EXPECT_EQ(counter_from_json_value(nlohmann::json(5)).error().text(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(counter_from_json_value(nlohmann::json("00")).error().text(), "counter must be a canonical decimal string");
  EXPECT_EQ(codec::read_json_text<Counter>(R"("7")")->value(), 7u);
  EXPECT_EQ(codec::read_json_text<Counter>("7").error().text(), "invalid type: integer `7`, expected a string at line 1 column 1");
}

TEST(Either, BothForms) {
  EXPECT_EQ(either_from_json_value(nlohmann::json(5))->counter.value(), 5u);
  EXPECT_EQ(either_from_json_value(nlohmann::json("5"))->counter.value(), 5u);
  EXPECT_EQ(either_from_json_value(nlohmann::json(9223372036854775808ull)).error().text(), "counter_overflow");
  for (const char* text : {"-1", "1.5", "\"05\"", "null", "true", "[]", "{}"}) {
    EXPECT_EQ(either_from_json_value(nlohmann::json::parse(text)).error().text(),
              "data did not match any variant of untagged enum Either")
        << text;
  }
  EXPECT_EQ(codec::write_json(Either{*counter_new(3)}), "3");
}

TEST(SyncError, ReportedCodes) {
  EXPECT_EQ(sync_error_code(sync_error_from_code("stale_session")), "stale_session");
  EXPECT_EQ(sync_error_code(SyncError::schema("invalid collection")), "invalid_request");
  EXPECT_EQ(sync_error_code(SyncError::schema("Stale")), "invalid_request");
  EXPECT_EQ(sync_error_code(SyncError::schema("stale-session")), "invalid_request");
  EXPECT_EQ(sync_error_code(SyncError::schema(std::string(64, 'a'))), std::string(64, 'a'));
  EXPECT_EQ(sync_error_code(SyncError::schema(std::string(65, 'a'))), "invalid_request");
  EXPECT_EQ(sync_error_code(SyncError::offline()), "transport_unavailable");
  EXPECT_EQ(sync_error_code(account_store_error("disk I/O error")), "store_unavailable");
  EXPECT_EQ(account_store_error("disk I/O error").display(), "keystore: account store: disk I/O error");
  EXPECT_EQ(sync_error_code(SyncError::decryption("ciphertext shorter than tag")), "unlock_or_integrity_error");
  EXPECT_EQ(sync_error_code(SyncError::enrollment("x")), "sync_unavailable");
  EXPECT_EQ(error_from_json_error(codec::JsonError{"missing field `x`", 1, 12}).text, "missing field `x` at line 1 column 12");
}

TEST(CanonicalJson, Vectors) {
  auto bytes = [](const nlohmann::json& v) { return canonical_json_bytes(v); };
  nlohmann::json o = nlohmann::json::object();
  o["b"] = 1;
  o["a"] = 2;
  o["B"] = 3;
  o["_"] = 4;
  EXPECT_EQ(*bytes(o), R"({"B":3,"_":4,"a":2,"b":1})");
  EXPECT_EQ(*bytes(nlohmann::json::parse(R"({"aa":2,"a_":3,"a":1,"":0})")), R"({"":0,"a":1,"a_":3,"aa":2})");
  EXPECT_EQ(*bytes(nlohmann::json::parse(R"([{"b":1,"a":[]},{"d":{},"c":null}])")), R"([{"a":[],"b":1},{"c":null,"d":{}}])");
  EXPECT_EQ(*bytes(nlohmann::json(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(*bytes(nlohmann::json(-1)), "-1");
  EXPECT_EQ(*bytes(nlohmann::json(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(bytes(nlohmann::json(3.0)).error(), SyncError::schema("canonical floats unsupported"));
  EXPECT_EQ(bytes(nlohmann::json::parse(R"({"a":[0.0]})")).error().text, "canonical floats unsupported");
  EXPECT_EQ(*bytes(nlohmann::json("\t\n\x01\x1f\"\\/\xC3\xA9\x7f\b\f\r")),
            "\"\\t\\n\\u0001\\u001f\\\"\\\\/\xC3\xA9\x7f\\b\\f\\r\"");
  EXPECT_EQ(bytes(nlohmann::json::parse("[{\"k\":{\"\xC3\xA9\":1}}]")).error().text, "non-ASCII canonical object key");
  EXPECT_EQ(*bytes(nlohmann::json("\xC3\xA9")), "\"\xC3\xA9\"");
  EXPECT_EQ(*bytes(nlohmann::json::parse(R"({"\u0001":true})")), R"({"\u0001":true})");
  std::string buffer = "x";
  ASSERT_TRUE(write_canonical_json(nlohmann::json::array(), buffer));
  EXPECT_EQ(buffer, "x[]");
}

// Records of enrollment, as the engine declares them.
struct Binding {
  std::string environment, account, domain;
  Counter data_epoch;
  static constexpr std::string_view record_name = "Binding";
  static constexpr auto unknown_keys = codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{field<&Binding::environment>("environment"), field<&Binding::account>("account"),
                                            field<&Binding::domain>("domain"), field<&Binding::data_epoch>("data_epoch")};
  friend bool operator==(const Binding&, const Binding&) = default;
};

enum class EnrollmentAccess { read, write };

}  // namespace
}  // namespace zuvo::core::sync

template <>
struct zuvo::base::codec::EnumTraits<zuvo::core::sync::EnrollmentAccess> {
  static constexpr std::array<std::string_view, 2> spellings = {"read", "write"};
};

namespace zuvo::core::sync {
namespace {

struct EnrollmentTranscript {
  std::string kind;
  Binding binding;
  std::string intent_id, attempt_id, authority_revision_digest, actor_id, device_id, proof_public_key,
      recipient_public_key;
  Counter bundle_revision, recovery_generation, grant_epoch, policy_revision;
  std::string descriptor_digest;
  std::uint64_t expires_at = 0;
  std::optional<EnrollmentAccess> access;
  static constexpr std::string_view record_name = "EnrollmentTranscript";
  using T = EnrollmentTranscript;
  static constexpr auto fields = std::tuple{
      field<&T::kind>("kind"), field<&T::binding>("binding"), field<&T::intent_id>("intent_id"),
      field<&T::attempt_id>("attempt_id"), field<&T::authority_revision_digest>("authority_revision_digest"),
      field<&T::actor_id>("actor_id"), field<&T::device_id>("device_id"),
      field<&T::proof_public_key>("proof_public_key"), field<&T::recipient_public_key>("recipient_public_key"),
      field<&T::bundle_revision>("bundle_revision"), field<&T::recovery_generation>("recovery_generation"),
      field<&T::grant_epoch>("grant_epoch"), field<&T::policy_revision>("policy_revision"),
      field<&T::descriptor_digest>("descriptor_digest"), field<&T::expires_at>("expires_at"),
      field<&T::access>("access", codec::nullable)};
  friend bool operator==(const T&, const T&) = default;
};

struct EnrollmentOffer {
  std::string kind, comparison_method, offer_id;
  EnrollmentTranscript transcript;
  std::string approver_public_key, lineage, bundle_manifest_digest;
  std::uint64_t expires_at = 0;
  static constexpr std::string_view record_name = "EnrollmentOffer";
  using T = EnrollmentOffer;
  static constexpr auto fields = std::tuple{
      field<&T::kind>("kind"), field<&T::comparison_method>("comparison_method"), field<&T::offer_id>("offer_id"),
      field<&T::transcript>("transcript"), field<&T::approver_public_key>("approver_public_key"),
      field<&T::lineage>("lineage"), field<&T::bundle_manifest_digest>("bundle_manifest_digest"),
      field<&T::expires_at>("expires_at")};
  friend bool operator==(const T&, const T&) = default;
};

constexpr std::string_view kTranscript = R"({"kind":"zuvo.sync.enrollment-request.v1",
 "binding":{"environment":"prod","account":"acc","domain":"d","data_epoch":"0","later":1},
 "intent_id":"i","attempt_id":"a","authority_revision_digest":"ar","actor_id":"ac","device_id":"dev",
 "proof_public_key":"pk","recipient_public_key":"rk","bundle_revision":"3","recovery_generation":"1",
 "grant_epoch":"2","policy_revision":"9","descriptor_digest":"dd","expires_at":1700000000,"access":"read"})";

TEST(EnrollmentRecords, OfferReadsObjectAndArrayForms) {
  std::string offer = std::string(R"({"kind":"zuvo.sync.enrollment-offer.v2","comparison_method":"sha256-256","offer_id":"o","transcript":)") +
                      std::string(kTranscript) +
                      R"(,"approver_public_key":"ap","lineage":"l","bundle_manifest_digest":"bd","expires_at":1700000000})";
  auto obj = codec::read_json_text<EnrollmentOffer>(offer);
  ASSERT_TRUE(obj) << obj.error().text();
  EXPECT_EQ(obj->transcript.binding.data_epoch.value(), 0u);
  EXPECT_EQ(obj->transcript.access, EnrollmentAccess::read);
  // Written back and read as a parsed value and as an array, it is the same record.
  auto again = codec::read_json_value<EnrollmentOffer>(codec::to_json_value(*obj));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, *obj);
  auto value = codec::to_json_value(*obj);
  nlohmann::json arr = nlohmann::json::array();
  for (const char* k : {"kind", "comparison_method", "offer_id", "transcript", "approver_public_key", "lineage",
                        "bundle_manifest_digest", "expires_at"})
    arr.push_back(value[k]);
  auto from_array = codec::read_json_text<EnrollmentOffer>(arr.dump());
  ASSERT_TRUE(from_array) << from_array.error().text();
  EXPECT_EQ(*from_array, *obj);

  std::string extra = offer;
  extra.insert(1, R"("note":1,)");
  EXPECT_EQ(codec::read_json_text<EnrollmentOffer>(extra).error().message,
            "unknown field `note`, expected one of `kind`, `comparison_method`, `offer_id`, `transcript`, "
            "`approver_public_key`, `lineage`, `bundle_manifest_digest`, `expires_at`");
  arr.push_back(1);
  EXPECT_EQ(codec::read_json_text<EnrollmentOffer>(arr.dump()).error().message, "trailing characters");
  EXPECT_EQ(codec::read_json_value<EnrollmentOffer>(arr).error().text(), "invalid length 9, expected fewer elements in array");
  std::string bad_counter = offer;
  bad_counter.replace(bad_counter.find(R"("grant_epoch":"2")"), 17, R"("grant_epoch":"02")");
  auto err = codec::read_json_text<EnrollmentOffer>(bad_counter).error();
  EXPECT_EQ(err.message, "counter must be a canonical decimal string");
  EXPECT_EQ(error_from_json_error(err).text, err.text());
  std::string string_expiry = offer;
  string_expiry.replace(string_expiry.rfind("1700000000"), 10, "\"1\"");
  EXPECT_EQ(codec::read_json_text<EnrollmentOffer>(string_expiry).error().message,
            "invalid type: string \"1\", expected u64");
}

TEST(EnrollmentRecords, CanonicalFormOfARecord) {
  Binding b{"prod", "acc", "d", *counter_new(7)};
  EXPECT_EQ(*canonical_json_bytes(codec::to_json_value(b)), R"({"account":"acc","data_epoch":"7","domain":"d","environment":"prod"})");
  EXPECT_EQ(codec::write_json(b), R"({"environment":"prod","account":"acc","domain":"d","data_epoch":"7"})");
}

}  // namespace
}  // namespace zuvo::core::sync
