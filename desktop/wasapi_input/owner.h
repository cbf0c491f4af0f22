#pragma once
// The capture owner: the only way the hub records a microphone. A capture runs on its own owner
// thread "zuvo-wasapi-<id>", which alone holds the CaptureSystem and calls the consumer with every
// CaptureEvent; other threads talk to it through a command queue. Audio is cut into segments, each
// ending with a SegmentSummary. A join thread "zuvo-wasapi-join-<id>" records the owner's end.
//
// All functions are thread-safe. Inside a consumer callback (of any capture) the waits
// (prepare_capture, wait_segment_result, wait_capture) answer Busy at once, since the thread that
// would answer is the caller. Bounds: 32 live captures, 128 queued commands per capture.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/wasapi_input/capture_event.h"
#include "os/audio/microphones.h"

namespace zuvo::desktop::wasapi_input {

inline constexpr std::size_t kMaxCaptures = 32;
inline constexpr std::size_t kMaxQueuedCommands = 128;
inline constexpr std::size_t kMaxEndpointIdBytes = 4096;
inline constexpr std::uint16_t kMaxChannelIndex = 63;

// Called on the owner thread, one event at a time. An exception closes the capture and takes the
// clean flags off its segment summaries.
using ConsumerCallback = std::move_only_function<void(CaptureEvent)>;
// Used once, on the owner thread, to create the platform capture object.
using ClientFactory = std::move_only_function<CaptureResult<std::unique_ptr<CaptureSystem>>(
    std::shared_ptr<CaptureControl>)>;

// The factory every caller passes: the capture layer over these microphones.
ClientFactory wasapi_client_factory(std::shared_ptr<os::Microphones> microphones);

enum class CaptureStateKind : std::uint8_t { Idle, Starting, Running, Closing, Failed, Ended };

struct CaptureState {
  CaptureStateKind kind = CaptureStateKind::Idle;
  CaptureError error;  // Failed only

  friend bool operator==(const CaptureState&, const CaptureState&) = default;
};

struct CaptureHandle;  // shared by the registry, the owner and join threads, and every caller
struct SegmentRecord;

using CapturePtr = std::shared_ptr<CaptureHandle>;

// One segment of a capture; copies refer to the same segment.
struct CaptureSegment {
  CapturePtr capture;
  std::shared_ptr<SegmentRecord> record;
  std::uint64_t generation = 0;
};

enum class SegmentEnd : std::uint8_t { abort, boundary };

using Timeout = std::chrono::nanoseconds;

std::uint64_t capture_id(const CaptureHandle& capture);
std::uint64_t capture_key(const CaptureHandle& capture);
// The live captures in the process.
std::size_t live_captures();

// Invalid "selection" (key 0, endpoint id outside 1..4096 bytes, channel above 63); Busy when 32
// captures live, identifiers are used up or a thread cannot start. A refusal drops the callback
// and the factory unused.
CaptureResult<CapturePtr> open_capture(const CaptureSelection& selection, std::uint64_t capture_key,
                                       ConsumerCallback callback, ClientFactory factory);

// The opened endpoint and format; a second call answers the kept copy. UnconfirmedTimeout when no
// answer comes in time.
CaptureResult<PreparedCapture> prepare_capture(const CapturePtr& capture, Timeout timeout);

// Asks the owner to prepare (when not yet) and start the device; Closed once closing.
CaptureStatus start_capture(const CapturePtr& capture);

// Generations strictly grow (Invalid "segment_generation"); one segment at a time (Busy).
CaptureResult<CaptureSegment> begin_segment(const CapturePtr& capture, std::uint64_t generation);

// Ends the segment at once (abort) or at `boundary_ns` on the capture time base. A boundary that
// differs from one asked before, or a boundary after an abort, is Invalid "stop_boundary".
CaptureStatus end_segment(const CaptureSegment& segment, SegmentEnd kind, std::uint64_t boundary_ns);
CaptureStatus abort_segment(const CaptureSegment& segment);
CaptureResult<SegmentSummary> abort_segment_and_wait(const CaptureSegment& segment, Timeout timeout);
CaptureResult<SegmentSummary> wait_segment_result(const CaptureSegment& segment, Timeout timeout);

// Never refused; the owner finishes the open segment, stops and releases the device.
void close_capture(const CapturePtr& capture);
// Until Running (or Ended when `until_end`); the failure that ended the capture; Closed when it
// ended while waiting for Running.
CaptureStatus wait_capture(const CapturePtr& capture, Timeout timeout, bool until_end);
CaptureStatus close_capture_and_wait(const CapturePtr& capture, Timeout timeout);

// The state, or the control's standing refusal unless Ended.
CaptureResult<CaptureState> capture_state(const CapturePtr& capture);

std::string capture_error_text(const CaptureError& error);

}  // namespace zuvo::desktop::wasapi_input
