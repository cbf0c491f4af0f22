#pragma once
// Pieces of the meeting recorder's state view owned by the meetings area: the capture counters of
// one track (`TrackCaptureStats`, snake_case keys), the call-video control with its share offer
// and the time-left notice. Written as compact JSON, members in declared order, absent values as
// null; never read back. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::hub::meetings {

struct TrackCaptureStats {
  std::int64_t total_frames = 0;
  std::int64_t committed_frames = 0;
  std::int64_t timeline_end_ms = 0;
  std::uint64_t parts = 0;
  bool sealed = false;
  std::int64_t dropped_frames = 0;
  std::int64_t dropped_chunks = 0;
  std::optional<std::string> failure;
  std::optional<std::int32_t> os_error;

  static constexpr std::string_view record_name = "TrackCaptureStats";
  static constexpr auto fields = std::tuple{
      base::codec::field<&TrackCaptureStats::total_frames>("total_frames"),
      base::codec::field<&TrackCaptureStats::committed_frames>("committed_frames"),
      base::codec::field<&TrackCaptureStats::timeline_end_ms>("timeline_end_ms"),
      base::codec::field<&TrackCaptureStats::parts>("parts"),
      base::codec::field<&TrackCaptureStats::sealed>("sealed"),
      base::codec::field<&TrackCaptureStats::dropped_frames>("dropped_frames"),
      base::codec::field<&TrackCaptureStats::dropped_chunks>("dropped_chunks"),
      base::codec::field<&TrackCaptureStats::failure>("failure", base::codec::nullable),
      base::codec::field<&TrackCaptureStats::os_error>("os_error", base::codec::nullable)};
};
using TrackStatus = TrackCaptureStats;

// The offer to record the shared screen.
struct ShareOffer {
  std::string text;
  std::string record;    // label of the accept button
  std::string not_now;   // label of the decline button

  static constexpr std::string_view record_name = "ShareOffer";
  static constexpr auto fields =
      std::tuple{base::codec::field<&ShareOffer::text>("text"), base::codec::field<&ShareOffer::record>("record"),
                 base::codec::field<&ShareOffer::not_now>("notNow")};
};

struct CallVideoControl {
  bool recording = false;
  bool busy = false;
  std::string label;
  std::optional<std::string> notice;
  bool notice_warning = false;
  std::optional<ShareOffer> share_offer;

  static constexpr std::string_view record_name = "CallVideoControl";
  static constexpr auto fields =
      std::tuple{base::codec::field<&CallVideoControl::recording>("recording"),
                 base::codec::field<&CallVideoControl::busy>("busy"),
                 base::codec::field<&CallVideoControl::label>("label"),
                 base::codec::field<&CallVideoControl::notice>("notice", base::codec::nullable),
                 base::codec::field<&CallVideoControl::notice_warning>("noticeWarning"),
                 base::codec::field<&CallVideoControl::share_offer>("shareOffer", base::codec::nullable)};
};
using CallVideoState = CallVideoControl;

// The time left before the recording limit: short label, notice line and the spoken form.
struct TimeLeftNotice {
  std::string label;
  std::string notice;
  std::string spoken;

  static constexpr std::string_view record_name = "TimeLeftNotice";
  static constexpr auto fields = std::tuple{base::codec::field<&TimeLeftNotice::label>("label"),
                                            base::codec::field<&TimeLeftNotice::notice>("notice"),
                                            base::codec::field<&TimeLeftNotice::spoken>("spoken")};
};
using TimeLeft = TimeLeftNotice;

}  // namespace zuvo::hub::meetings
