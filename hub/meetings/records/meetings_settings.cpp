#include "hub/meetings/records/meetings_settings.h"

namespace zuvo::hub::meetings {

namespace codec = base::codec;

codec::CodecResult<SettingsFile> read_settings_file(std::string_view bytes) {
  return codec::json_from_slice_record<SettingsFile>(bytes);
}

codec::CodecResult<MeetingConsent> read_meeting_consent(std::string_view bytes) {
  return codec::json_from_slice_record<MeetingConsent>(bytes);
}

codec::CodecResult<CloudChoice> read_cloud_choice(std::string_view bytes) {
  return codec::json_from_slice_record<CloudChoice>(bytes);
}

codec::CodecResult<Authorization> read_authorization(std::string_view bytes) {
  return codec::json_from_slice_record<Authorization>(bytes);
}

std::string write_settings_file(const SettingsFile& settings) { return codec::write_json_pretty(settings); }

std::string write_meeting_consent(const MeetingConsent& consent) { return codec::write_json_pretty(consent); }

MeetingConsent no_consent() { return MeetingConsent{2, false, 0, std::nullopt, std::nullopt, std::nullopt}; }

std::size_t settings_file_field_from_key(std::string_view key) {
  int idx = codec::RecordInfo<SettingsFile>::find(key);
  return idx < 0 ? codec::RecordInfo<SettingsFile>::size : static_cast<std::size_t>(idx);
}

}  // namespace zuvo::hub::meetings
