#pragma once
// The segment sender of one recording meeting: it cuts every track's live audio into segments,
// sends them to the meeting service in order on "meeting-segment" threads while the meeting
// runs, and shows what comes back as near-live text (`meetings://nearlive`). Shared by reference
// count among its driver thread, its request threads and the owner's slot. All calls are
// thread-safe; state sits behind one lock that is never held across a request, a sleep or a
// status emission.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/meetings/handoff/live_tap.h"
#include "hub/meetings/record_view/nearlive_state.h"
#include "hub/meetings/segment_sender/nearlive_line.h"
#include "hub/meetings/segment_sender/segment_host.h"

namespace zuvo::hub::meetings::segment_sender {

struct SegmentSender;

// One track's live tap: the track id ("mic", "system") and the receiving end.
using SegmentFeed = handoff::NamedLiveTap;

// Starts `body` on a new thread named `name` that nobody joins; fails with "thread_start_failed".
using ThreadStarter = std::function<base::Status(std::string name, std::function<void()> body)>;
using base::start_detached_thread;

using StatusSink = std::function<void(const NearLiveState&)>;

// `track_kinds`: track id -> 0 microphone, 1 system audio of a call, other values other tracks.
// Reads the host's vocabulary once and starts the first warm-up request before returning.
std::shared_ptr<SegmentSender> create_segment_sender(std::string meeting_id,
                                                     std::map<std::string, std::uint8_t> track_kinds,
                                                     std::vector<SegmentFeed> feeds,
                                                     std::shared_ptr<SegmentHost> host,
                                                     ThreadStarter start_thread = start_detached_thread);

// The driver loop: takes audio in and hands segments out every 20 ms, ticks every 0.5 s, and
// hands each changed status to `sink` (outside the lock). Returns once stopped and settled, or
// cancelled. Runs on the owner's "meeting-nearlive" thread.
void run_segment_sender(const std::shared_ptr<SegmentSender>& sender, const StatusSink& sink);

// The owner's thread body: runs the loop, then logs "{id} {summary}"; when the loop fails
// unexpectedly it logs "{id} panicked; the transcript follows Stop" and cancels the sender.
void drive_segment_sender(const std::shared_ptr<SegmentSender>& sender, const StatusSink& sink);

NearLiveState snapshot_status(SegmentSender& sender);
std::vector<NearliveLine> copy_lines(SegmentSender& sender);

// Stop: takes the audio fed so far, drops the feeds and cuts the last segments; what is queued
// still goes out. Tracks in `unfinished_tracks` are marked incomplete.
void begin_stop(SegmentSender& sender, const std::vector<std::string>& unfinished_tracks);

// Abandons the sender: nothing more is handed out and the loop ends at its next check.
void cancel_segment_sender(SegmentSender& sender);

// "{} segments sent, {} with text, {} lines".
std::string summary_line(SegmentSender& sender);

}  // namespace zuvo::hub::meetings::segment_sender
