#include "core/meetings/recording/journal/capture_records.h"

#include <cstdio>

#include "base/base64.h"

namespace zuvo::core::meetings::recording::journal {

std::string part_file_name(std::int64_t sequence) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "part-%06lld.pcm", static_cast<long long>(sequence));
  return buf;
}

base::Result<Manifest> read_sealed_capture_head(std::string_view text) {
  auto manifest = read_capture_record_json<Manifest>(text);
  if (!manifest) return base::fail("capture_metadata_undecodable", manifest.error().text());
  return std::move(*manifest);
}

bool is_protected_capture(std::string_view text) {
  auto envelope = read_capture_record_json<ProtectedEnvelope>(text);
  return envelope && envelope->profile == kProtectedProfile &&
         base::base64_decode(envelope->ciphertext, base::Base64Alphabet::standard, base::Base64Padding::required)
             .has_value();
}

}  // namespace zuvo::core::meetings::recording::journal
