#pragma once
// The meeting service's segment requests as values: paths, headers, the vocabulary terms sent
// with each segment, and the answer as the host hands it back. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "core/meetings/cloud/segment_job.h"

namespace zuvo::core::meetings::cloud {

// One meeting-service request, performed by the host with its session.
struct MeetingRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string meeting_id;  // ASCII lower case
  std::string body;
  std::optional<std::uint64_t> limit;

  friend bool operator==(const MeetingRequest&, const MeetingRequest&) = default;
};

// The service's answer. `error` is none when the service took the request; otherwise its code is
// the service's refusal code ("meeting_nearlive_disabled", "slow_down", ...) or the network
// failure's ("offline", "timed_out"). `body` is the answer's JSON text, also of a refusal.
struct MeetingAnswer {
  std::optional<base::Error> error;
  std::string body;
};

// "/v2/meetings/{id}/tracks/{track}/segments/{ordinal}", the id in lower case.
std::string segment_path(std::string_view meeting_id, const SegmentJob& segment);
// "/v2/meetings/{id}/segments/warm", the id in lower case.
std::string warm_path(std::string_view meeting_id);

// At most 50 distinct words, each 1 to 64 characters without control characters, at most 1,200
// characters in all, in the order given; a word that does not qualify is left out, and the list
// ends at the first word that would pass the total.
std::vector<std::string> terms_from_vocabulary(const std::vector<std::string>& words);

// x-segment-start, x-segment-sha256, x-segment-transcribe ("1"/"0") and, when `terms` is not
// empty, x-segment-terms (a JSON array text with "/" written "\/"; "[]" when it cannot be written).
std::vector<std::pair<std::string, std::string>> segment_headers(const SegmentJob& segment, bool asks_text,
                                                                 const std::vector<std::string>& terms);

// The PUT of one segment and the POST of a warm-up.
MeetingRequest segment_request(std::string_view meeting_id, const SegmentJob& segment, bool asks_text,
                               const std::vector<std::string>& terms);
MeetingRequest warm_request(std::string_view meeting_id);

}  // namespace zuvo::core::meetings::cloud
