#pragma once
// The request threads of the segment sender: one "meeting-segment" thread per segment or
// warm-up, each holding the sender while it sends, applies the answer and hands out the next
// segments of the queue.

#include <memory>
#include <optional>
#include <vector>

#include "hub/meetings/segment_sender/sender_state.h"

namespace zuvo::hub::meetings::segment_sender {

// Starts one thread per entry, in order. A thread that cannot start is logged; its segment is
// settled as not sent, so it is tried again later.
void start_request_threads(const std::shared_ptr<SegmentSender>& sender, std::vector<RequestEntry> entries);

void run_segment_request(const std::shared_ptr<SegmentSender>& sender, const SegmentJob& segment);
void run_warm_request(const std::shared_ptr<SegmentSender>& sender);

// The host's preset answer, asked until it first has none.
std::optional<MeetingAnswer> preset_answer_once(SegmentSender& sender);

}  // namespace zuvo::hub::meetings::segment_sender
