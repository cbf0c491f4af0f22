#include "core/take_runtime/take_identity.h"

#include "core/records/named_values.h"

namespace zuvo::core::take_runtime {
namespace {

void begin_member(std::string& buffer, std::string_view key) {
  if (!buffer.empty() && buffer.back() != '{') buffer += ',';
  base::codec::append_json_string(buffer, key);
  buffer += ':';
}

}  // namespace

Admission admission_from_receipt(const meetings::recording::BreakerReceipt& receipt) {
  Admission out{receipt.epoch, receipt.generation, std::nullopt};
  if (receipt.probe) out.half_open_probe_id = receipt.probe_id;
  return out;
}

void write_take_key_json(const TakeKey& key, std::string& buffer) { base::codec::write_json_to(buffer, key); }

void write_sealed_source_digest_json(const SealedSourceDigest& digest, std::string& buffer) {
  base::codec::write_json_to(buffer, digest);
}

void write_admission_json(const Admission& admission, std::string& buffer) {
  base::codec::write_json_to(buffer, admission);
}

void write_allocator_receipt_json(const AllocatorReceipt& receipt, std::string& buffer) {
  base::codec::write_json_to(buffer, receipt);
}

void write_capture_identity_json(const CaptureIdentityEnvelopeV1& envelope, std::string& buffer) {
  base::codec::write_json_to(buffer, envelope);
}

void write_online_admission_member(const Admission& admission, std::string& buffer) {
  begin_member(buffer, "onlineAdmission");
  write_admission_json(admission, buffer);
}

void write_sealed_source_member(const std::optional<SealedSourceDigest>& digest, std::string& buffer) {
  begin_member(buffer, "sealedSource");
  if (digest) {
    write_sealed_source_digest_json(*digest, buffer);
  } else {
    buffer += "null";
  }
}

base::codec::CodecResult<StageName> read_stage_name(std::string_view text) {
  return records::match_name<StageName>(text);
}

}  // namespace zuvo::core::take_runtime
