#pragma once
// What the meeting recorder uses of its neighbours, passed in: the meeting index, the microphone
// capture, the system-audio loopback capture, the live document and the build channel. Each
// capture is started on a track's hand-off ring and `WriterState` and stopped (and joined) by its
// handle. Implementations are called from the recorder's callers' threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "core/meetings/recording/ring/capture_ring.h"
#include "hub/agent/build_channel_kind.h"
#include "hub/meetings/handoff/writer_state.h"
#include "hub/meetings/record_view/nearlive_state.h"
#include "hub/meetings/recorder/recorder_shared.h"

namespace zuvo::hub::meetings::recorder {

using Clock = std::chrono::steady_clock;

// The failure kinds of the meeting files store, named in logs by these texts.
enum class StoreFailure : std::uint8_t { io, corrupt, invalid, protected_, verification_failed, missing_record, wrong_meeting };
std::string_view store_failure_text(StoreFailure failure);

struct IndexFinishInfo {
  std::optional<std::int64_t> mic_offset_ms;  // first audio of each track, meeting ms
  bool has_mic_track = false;
  std::optional<std::int64_t> system_offset_ms;
  bool has_system_track = false;
  double duration_seconds = 0;
  friend bool operator==(const IndexFinishInfo&, const IndexFinishInfo&) = default;
};

class MeetingIndex {
 public:
  virtual ~MeetingIndex() = default;
  // Adds the meeting's entry with the caller's details, unchanged.
  virtual std::expected<void, StoreFailure> add(const std::filesystem::path& root, std::string_view meeting_id,
                                                const nlohmann::json& entry) = 0;
  virtual std::expected<void, StoreFailure> finish(const std::filesystem::path& root, std::string_view meeting_id,
                                                   const IndexFinishInfo& info) = 0;
};

// Where a capture hands its 16 kHz audio over: one producer at a time.
struct CaptureTarget {
  std::shared_ptr<core::meetings::recording::CaptureRing> ring;
  std::shared_ptr<handoff::WriterState> writer_state;
  Clock::time_point started_at;
};

// A running capture; `stop` sets its stop flag, wakes it and joins its thread (idempotent).
class CaptureHandle {
 public:
  virtual ~CaptureHandle() = default;
  virtual void stop() = 0;
};

// The loopback capture's statistics, written by its thread.
struct LoopbackCounters {
  std::atomic<std::uint64_t> opens{0};
  std::atomic<std::uint64_t> switches{0};
  std::atomic<std::uint64_t> silence_frames{0};
  std::atomic<std::uint64_t> audio_progress{0};  // grows whenever new system audio arrived
  std::atomic<bool> device_missing{false};

  LoopbackStatus status() const { return {opens.load(), switches.load(), silence_frames.load(), device_missing.load()}; }
};

class LoopbackHandle : public CaptureHandle {
 public:
  virtual const LoopbackCounters& counters() const = 0;
};

// Start a capture; an error when its thread cannot start (the message is the system's text).
using MicStarter =
    std::function<base::Result<std::unique_ptr<CaptureHandle>>(CaptureTarget target, std::shared_ptr<RecorderShared> shared)>;
using LoopbackStarter = std::function<base::Result<std::unique_ptr<LoopbackHandle>>(CaptureTarget target)>;

struct RecorderServices {
  std::shared_ptr<MeetingIndex> index;  // required
  MicStarter start_mic;                 // required
  LoopbackStarter start_loopback;       // required unless every recording is in the room
  // Marks the meeting's live document stopped; its failure is its own business. None: nothing.
  std::function<void(const std::filesystem::path& root, std::string_view meeting_id)> stop_live_document;
  agent::BuildChannelKind build_channel = agent::BuildChannelKind::release;
};

}  // namespace zuvo::hub::meetings::recorder
