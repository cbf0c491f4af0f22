#include "dictation-runtime/session_store/session_records.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "base/codec/json_writer.h"

namespace zuvo::dictation_runtime {
namespace {

bool valid_account_text(const std::string& text, std::size_t max) {
  return !text.empty() && text.size() <= max && text.find('\0') == std::string::npos;
}

// The first `count` Unicode scalar values of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

std::string encode_stored_record(const StoredRecord& record) { return base::codec::write_json_pretty(record); }

base::codec::CodecResult<StoredRecord> decode_stored_record(std::string_view bytes) {
  return base::codec::json_from_slice_record<StoredRecord>(bytes);
}

std::string encode_owner_marker(const OwnerMarker& marker) { return base::codec::write_json(marker); }

base::codec::CodecResult<OwnerMarker> decode_owner_marker(std::string_view bytes) {
  return base::codec::json_from_slice_record<OwnerMarker>(bytes);
}

OwnerMarker make_owner_marker(std::uint32_t pid, std::string_view label, std::int64_t now_unix_ms) {
  return OwnerMarker{pid, base::Uuid::v4().to_string(), std::string(first_chars(label, 64)),
                     static_cast<std::uint64_t>(std::max<std::int64_t>(now_unix_ms, 0))};
}

bool is_newer_format(std::string_view bytes) {
  auto value = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return false;
  auto it = value.find("formatVersion");
  return it != value.end() && it->is_number_unsigned() && it->get<std::uint64_t>() > 1;
}

std::optional<std::string> check_record(const StoredRecord& record) {
  if (record.format_version != 1) return "future_format";
  if (const auto* verified = std::get_if<VerifiedScope>(&record.account_scope.content)) {
    if (!valid_account_text(verified->environment, 32)) return "invalid_environment";
    if (!valid_account_text(verified->backend_subject, 64)) return "invalid_backend_subject";
  }
  if (record.generation == 0 || record.write_sequence == 0) return "corrupt_record";
  return std::nullopt;
}

std::string quarantine_name(std::uint64_t n) { return std::string(kRecordFileName) + ".quarantine-" + std::to_string(n); }

}  // namespace zuvo::dictation_runtime
