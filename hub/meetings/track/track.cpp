#include "hub/meetings/track/track.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub::meetings {

base::codec::CodecResult<Track> read_track(const nlohmann::json& value) {
  return base::codec::read_json_value<Track>(value);
}

base::codec::CodecResult<Interval> read_interval(const nlohmann::json& value) {
  return base::codec::read_json_value<Interval>(value);
}

base::codec::CodecResult<TrackRole> read_track_role(const nlohmann::json& value) {
  return base::codec::read_json_value<TrackRole>(value);
}

base::codec::CodecResult<Track> track_from_intervals(std::string_view id, const std::vector<Interval>& intervals,
                                                     TrackRole other_role) {
  const TrackRole role = id == kSystemTrackId ? TrackRole::far : other_role;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& i : intervals) {
    list.push_back({{"source_start_frame", i.source_start_frame},
                    {"frame_count", i.frame_count},
                    {"meeting_offset_ms", i.meeting_offset_ms}});
  }
  nlohmann::json object = {{"id", std::string(id)},
                           {"role", std::string(base::codec::spelling(role))},
                           {"intervals", std::move(list)}};
  return read_track(object);
}

}  // namespace zuvo::hub::meetings
