#pragma once
// A track's writer thread "meeting-{track}-writer": owns the track's hand-off ring consumer end and
// runs `hand_off_frames` every 5 ms, taking the newest live tap attached since its last pass. A
// stop drains the ring once more before the thread ends. Dropping the handle stops and joins it.
// Handle calls are thread-safe.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/named_thread.h"
#include "core/meetings/recording/ring/capture_ring.h"
#include "core/meetings/recording/track/track_writer.h"
#include "hub/meetings/handoff/live_tap.h"
#include "hub/meetings/handoff/writer_state.h"

namespace zuvo::hub::meetings::handoff {

using core::meetings::recording::CaptureRing;
using core::meetings::recording::track::TrackWriter;

inline constexpr auto kWriterPassPause = std::chrono::milliseconds(5);
inline constexpr std::size_t kChunkBufferBytes = 65'536;

// Where new taps reach a running writer; closed when the writer thread ends.
struct TapAttach {
  std::mutex mu;
  std::vector<LiveTapSender> pending;  // guarded by mu
  bool open = true;                    // guarded by mu
};

class WriterHandle {
 public:
  WriterHandle(WriterHandle&&) noexcept = default;
  WriterHandle& operator=(WriterHandle&&) noexcept = default;
  ~WriterHandle() { stop(); }

  const std::shared_ptr<WriterState>& state() const { return state_; }
  const std::shared_ptr<CaptureRing>& ring() const { return ring_; }

  // Hands a new tap to the running writer; false (the tap is dropped) when it takes no more taps.
  bool attach_tap(LiveTapSender sender);
  // Sets the stop flag and joins the thread (its failure is ignored). Idempotent.
  void stop();

 private:
  WriterHandle() = default;
  std::shared_ptr<CaptureRing> ring_;
  std::shared_ptr<WriterState> state_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<TapAttach> attach_;
  std::optional<base::NamedThread> thread_;

  friend base::Result<WriterHandle> start_track_writer(std::shared_ptr<TrackWriter> track, std::string_view track_name,
                                                       std::optional<LiveTapSender> tap);
};

// Creates the hand-off ring (320,000 bytes) and the `WriterState` and starts the thread; the
// thread-start failure ("thread_start_failed", with the system's text as message) otherwise.
base::Result<WriterHandle> start_track_writer(std::shared_ptr<TrackWriter> track, std::string_view track_name,
                                              std::optional<LiveTapSender> tap);

// A new tap attached to a running writer: its receiving end, or none when the writer takes no
// more taps.
std::optional<LiveTapReceiver> attach_live_tap(WriterHandle& writer);

}  // namespace zuvo::hub::meetings::handoff
