#pragma once
// `Track`: one recorded audio source of a meeting (its id, its `TrackRole`, sample format, whether
// audio exists, and the `Interval`s placing stretches of its frames on the meeting's timeline).
// Read only, from a parsed JSON value: object (unknown keys skipped, absent members defaulted,
// `id` and `role` required) or the array form of the members in order. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::hub::meetings {

enum class TrackRole : std::uint8_t { near, far, room, import };

struct Interval {
  std::int64_t source_start_frame = 0;  // first frame of the stretch within the track
  std::int64_t frame_count = 0;
  std::int64_t meeting_offset_ms = 0;  // where the stretch begins on the meeting's timeline

  static constexpr std::string_view record_name = "Interval";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&Interval::source_start_frame>("source_start_frame"),
                                            base::codec::field<&Interval::frame_count>("frame_count"),
                                            base::codec::field<&Interval::meeting_offset_ms>("meeting_offset_ms")};
  friend bool operator==(const Interval&, const Interval&) = default;
};

struct Track {
  std::string id;
  TrackRole role = TrackRole::near;
  std::int64_t sample_rate = 16000;
  std::int64_t channels = 1;
  std::string format = "pcm_s16le";
  bool audio_available = true;
  std::vector<Interval> intervals;

  static constexpr std::string_view record_name = "Track";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Track::id>("id"),
      base::codec::field<&Track::role>("role"),
      base::codec::field<&Track::sample_rate>("sample_rate", base::codec::defaulted),
      base::codec::field<&Track::channels>("channels", base::codec::defaulted),
      base::codec::field<&Track::format>("format", base::codec::defaulted),
      base::codec::field<&Track::audio_available>("audio_available", base::codec::defaulted),
      base::codec::field<&Track::intervals>("intervals", base::codec::defaulted)};
  friend bool operator==(const Track&, const Track&) = default;
};

// Each yields the record or the JSON reader's error; nothing partial.
base::codec::CodecResult<Track> read_track(const nlohmann::json& value);
base::codec::CodecResult<Interval> read_interval(const nlohmann::json& value);
base::codec::CodecResult<TrackRole> read_track_role(const nlohmann::json& value);

// How the meetings jobs make a track: the object {id, role, intervals} read as a `Track`, so every
// other member takes its default. The system-audio track "system" is `far`; any other id takes
// `other_role` (`near` or `room`).
inline constexpr std::string_view kSystemTrackId = "system";
base::codec::CodecResult<Track> track_from_intervals(std::string_view id, const std::vector<Interval>& intervals,
                                                     TrackRole other_role = TrackRole::near);

}  // namespace zuvo::hub::meetings

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::meetings::TrackRole> {
  static constexpr std::array<std::string_view, 4> spellings = {"near", "far", "room", "import"};
};

}  // namespace zuvo::base::codec
