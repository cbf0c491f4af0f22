#include "hub/dictation/spool/spool_manifest.h"

#include <cmath>

#include "base/atomic_file.h"

namespace zuvo::hub::dictation {

namespace codec = base::codec;

codec::CodecResult<Manifest> read_spool_manifest(std::string_view bytes) {
  return codec::json_from_slice_record<Manifest>(bytes);
}

std::string write_spool_manifest_text(const Manifest& manifest) {
  Manifest out = manifest;
  if (out.started_at && !std::isfinite(*out.started_at)) out.started_at.reset();
  return codec::write_json(out);
}

std::size_t manifest_field_from_key(std::string_view key) {
  int idx = codec::RecordInfo<Manifest>::find(key);
  return idx < 0 ? codec::RecordInfo<Manifest>::size : static_cast<std::size_t>(idx);
}

bool is_canonical_session(std::string_view session) {
  if (session.size() != 36) return false;
  for (std::size_t i = 0; i < session.size(); ++i) {
    char c = session[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

base::Status write_spool_manifest(const std::filesystem::path& spool_folder, const Manifest& manifest) {
  // The session names the files: anything but the canonical form could leave the folder.
  if (!is_canonical_session(manifest.session)) return base::fail("invalid_value", "session is not a canonical UUID");
  return base::write_file_atomically(spool_folder / (manifest.session + ".json"), write_spool_manifest_text(manifest));
}

}  // namespace zuvo::hub::dictation
