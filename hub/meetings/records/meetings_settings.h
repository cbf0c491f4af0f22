#pragma once
// `meetings-settings.json` (`SettingsFile`, with its `CloudChoice` and `Authorization`) and each
// meeting's `cloud-consent.json` (`MeetingConsent`). Objects or arrays in field order; unknown
// keys skipped; written pretty (two spaces) with every key, absent values as null. Pure and
// thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"
#include "core/records/or_null.h"

namespace zuvo::hub::meetings {

struct Authorization {
  std::string account_id;
  std::string login_binding;
  double since = 0;  // seconds since 1970

  static constexpr std::string_view record_name = "Authorization";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&Authorization::account_id>("accountId"),
                                            base::codec::field<&Authorization::login_binding>("loginBinding"),
                                            base::codec::field<&Authorization::since>("since")};
  friend bool operator==(const Authorization&, const Authorization&) = default;
};

struct CloudChoice {
  core::records::OrNull<bool> auto_cloud{};  // true: cloud, false: this PC, none: not chosen
  core::records::OrNull<double> since{};
  core::records::OrNull<Authorization> authorization{};

  static constexpr std::string_view record_name = "CloudChoice";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&CloudChoice::auto_cloud>("autoCloud", base::codec::defaulted),
      base::codec::field<&CloudChoice::since>("since", base::codec::defaulted),
      base::codec::field<&CloudChoice::authorization>("authorization", base::codec::defaulted)};
  friend bool operator==(const CloudChoice&, const CloudChoice&) = default;
};

struct SettingsFile {
  CloudChoice cloud_choice;
  bool has_seen_consent = false;
  core::records::OrNull<bool> call_notice{};
  std::int64_t calendar_banner_snoozed_until = 0;  // Unix ms
  bool summary_times = false;
  core::records::OrNull<bool> call_names_choice{};
  bool auto_join = false;
  bool ai_apps = false;
  std::vector<std::string> site_switches;  // in the order switched on
  core::records::OrNull<bool> keep_audio{};
  bool snapshots = false;
  bool call_video = false;
  core::records::OrNull<bool> live_transcript{};
  bool transcript_kept_open = false;
  std::set<std::string> never_ask_apps;  // ascending byte order
  bool auto_record = false;
  // None: no per-application choice made (not the same as an empty list).
  core::records::OrNull<std::vector<std::string>> auto_record_apps{};

  static constexpr std::string_view record_name = "SettingsFile";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&SettingsFile::cloud_choice>("cloudChoice", base::codec::defaulted),
      base::codec::field<&SettingsFile::has_seen_consent>("hasSeenConsent", base::codec::defaulted),
      base::codec::field<&SettingsFile::call_notice>("callNotice", base::codec::defaulted),
      base::codec::field<&SettingsFile::calendar_banner_snoozed_until>("calendarBannerSnoozedUntil",
                                                                       base::codec::defaulted),
      base::codec::field<&SettingsFile::summary_times>("summaryTimes", base::codec::defaulted),
      base::codec::field<&SettingsFile::call_names_choice>("callNamesChoice", base::codec::defaulted),
      base::codec::field<&SettingsFile::auto_join>("autoJoin", base::codec::defaulted),
      base::codec::field<&SettingsFile::ai_apps>("aiApps", base::codec::defaulted),
      base::codec::field<&SettingsFile::site_switches>("siteSwitches", base::codec::defaulted),
      base::codec::field<&SettingsFile::keep_audio>("keepAudio", base::codec::defaulted),
      base::codec::field<&SettingsFile::snapshots>("snapshots", base::codec::defaulted),
      base::codec::field<&SettingsFile::call_video>("callVideo", base::codec::defaulted),
      base::codec::field<&SettingsFile::live_transcript>("liveTranscript", base::codec::defaulted),
      base::codec::field<&SettingsFile::transcript_kept_open>("transcriptKeptOpen", base::codec::defaulted),
      base::codec::field<&SettingsFile::never_ask_apps>("neverAskApps", base::codec::defaulted),
      base::codec::field<&SettingsFile::auto_record>("autoRecord", base::codec::defaulted),
      base::codec::field<&SettingsFile::auto_record_apps>("autoRecordApps", base::codec::defaulted)};
  friend bool operator==(const SettingsFile&, const SettingsFile&) = default;
};

struct MeetingConsent {
  std::int64_t consent_version = 0;  // the hub writes 2
  bool cloud_asr = false;
  double started_at = 0;  // seconds since 1970
  std::optional<double> started_minus_since;
  std::optional<std::string> account_id;
  std::optional<std::string> login_binding;

  static constexpr std::string_view record_name = "MeetingConsent";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&MeetingConsent::consent_version>("consentVersion"),
      base::codec::field<&MeetingConsent::cloud_asr>("cloudAsr"),
      base::codec::field<&MeetingConsent::started_at>("startedAt"),
      base::codec::field<&MeetingConsent::started_minus_since>("startedMinusSince", base::codec::nullable),
      base::codec::field<&MeetingConsent::account_id>("accountId", base::codec::nullable),
      base::codec::field<&MeetingConsent::login_binding>("loginBinding", base::codec::nullable)};
  friend bool operator==(const MeetingConsent&, const MeetingConsent&) = default;
};

inline constexpr std::string_view kSettingsFileName = "meetings-settings.json";
inline constexpr std::string_view kConsentFileName = "cloud-consent.json";

// Whole-file readers: one JSON value, then only white space.
base::codec::CodecResult<SettingsFile> read_settings_file(std::string_view bytes);
base::codec::CodecResult<MeetingConsent> read_meeting_consent(std::string_view bytes);
// The member readers, for a value standing alone.
base::codec::CodecResult<CloudChoice> read_cloud_choice(std::string_view bytes);
base::codec::CodecResult<Authorization> read_authorization(std::string_view bytes);

// The files' written form: pretty, every key in field order.
std::string write_settings_file(const SettingsFile& settings);
std::string write_meeting_consent(const MeetingConsent& consent);

// What the meetings jobs assume for a meeting without a readable consent: version 2, no cloud.
MeetingConsent no_consent();

// The field position of a `meetings-settings.json` key: 0 to 16, or 17 for any other key.
std::size_t settings_file_field_from_key(std::string_view key);

}  // namespace zuvo::hub::meetings
