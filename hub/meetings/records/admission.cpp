#include "hub/meetings/records/admission.h"

#include "base/uuid.h"

namespace zuvo::hub::meetings {

namespace codec = base::codec;

codec::CodecResult<Admission> read_admission(std::string_view bytes) {
  return codec::json_from_slice_record<Admission>(bytes);
}

std::string write_admission(const Admission& admission) { return codec::write_json_pretty(admission); }

base::Result<std::string> admission_file_name(std::string_view meeting_id) {
  if (auto id = base::Uuid::parse(meeting_id); !id) return std::unexpected(id.error());
  std::string name = "capture-";
  for (char c : meeting_id) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return name + ".json";
}

std::optional<std::size_t> admission_field_from_key(std::string_view key) {
  int idx = codec::RecordInfo<Admission>::find(key);
  if (idx < 0) return std::nullopt;
  return static_cast<std::size_t>(idx);
}

}  // namespace zuvo::hub::meetings
