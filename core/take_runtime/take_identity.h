#pragma once
// The take's identity records as the admission ticket carries them: the take key and capture
// identity (the dictation runtime's records, reused here), the online admission, the sealed source
// digest, and the member writers of the ticket. Every writer appends compact JSON to a buffer with
// members in their fixed order (callers digest the text) and cannot fail. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/codec/codec.h"
#include "core/meetings/recording/online_admission/breaker_rule.h"
#include "dictation-runtime/session_store/capture_identity.h"

namespace zuvo::core::take_runtime {

using dictation_runtime::AccountBinding;
using dictation_runtime::AllocatorReceipt;
using dictation_runtime::CaptureIdentityEnvelopeV1;
using dictation_runtime::IdentityKind;
using dictation_runtime::SourceKind;
using dictation_runtime::SourceOrigin;
using dictation_runtime::TakeKey;

// The account and admission generations under which a take was admitted to the online road.
struct Admission {
  std::uint64_t account_generation = 0;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> half_open_probe_id;  // written as null when none
  static constexpr std::string_view record_name = "Admission";
  static constexpr auto fields =
      std::tuple{base::codec::field<&Admission::account_generation>("accountGeneration"),
                 base::codec::field<&Admission::generation>("generation"),
                 base::codec::field<&Admission::half_open_probe_id>("halfOpenProbeId", base::codec::nullable)};
  friend bool operator==(const Admission&, const Admission&) = default;
};

// The length and SHA-256 text (made by the caller) of the sealed recording behind a take.
struct SealedSourceDigest {
  std::uint64_t bytes = 0;
  std::string sha256;
  static constexpr std::string_view record_name = "SealedSourceDigest";
  static constexpr auto fields = std::tuple{base::codec::field<&SealedSourceDigest::bytes>("bytes"),
                                            base::codec::field<&SealedSourceDigest::sha256>("sha256")};
  friend bool operator==(const SealedSourceDigest&, const SealedSourceDigest&) = default;
};

// The admission the breaker's receipt stands for: its epoch is the account generation, and a
// probe receipt carries its probe id.
Admission admission_from_receipt(const meetings::recording::BreakerReceipt& receipt);

void write_take_key_json(const TakeKey& key, std::string& buffer);
void write_sealed_source_digest_json(const SealedSourceDigest& digest, std::string& buffer);
void write_admission_json(const Admission& admission, std::string& buffer);
void write_allocator_receipt_json(const AllocatorReceipt& receipt, std::string& buffer);
void write_capture_identity_json(const CaptureIdentityEnvelopeV1& envelope, std::string& buffer);

// Members of an object being written: `,` first unless the buffer ends with the object's `{`,
// then the key, `:` and the value. An absent digest is written as null (the ticket leaves the
// member out instead and calls this only with a digest).
void write_online_admission_member(const Admission& admission, std::string& buffer);
void write_sealed_source_member(const std::optional<SealedSourceDigest>& digest, std::string& buffer);

// The account sign-in glue's four-valued stage.
enum class StageName : std::uint8_t { none = 0, begun = 1, rotating = 2, activated = 3 };

// The whole text, letter case included; else "unknown variant `T`, expected one of `none`,
// `begun`, `rotating`, `activated`".
base::codec::CodecResult<StageName> read_stage_name(std::string_view text);

}  // namespace zuvo::core::take_runtime

template <>
struct zuvo::base::codec::EnumTraits<zuvo::core::take_runtime::StageName> {
  static constexpr std::array<std::string_view, 4> spellings = {"none", "begun", "rotating", "activated"};
};
