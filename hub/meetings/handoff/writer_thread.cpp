#include "hub/meetings/handoff/writer_thread.h"

#include <fmt/format.h>

#include <thread>

#include "hub/meetings/handoff/hand_off.h"

namespace zuvo::hub::meetings::handoff {
namespace {

namespace rec = core::meetings::recording;

void writer_thread_loop(std::shared_ptr<TrackWriter> track, std::shared_ptr<CaptureRing> ring,
                        std::shared_ptr<WriterState> state, std::shared_ptr<std::atomic<bool>> stop,
                        std::shared_ptr<TapAttach> attach, std::optional<LiveTapSender> tap) {
  std::vector<std::byte> buffer;
  buffer.reserve(kChunkBufferBytes);
  WriterTimeline timeline;
  LevelStats accumulator;
  for (;;) {
    const bool stopping = stop->load(std::memory_order_acquire);
    {
      std::lock_guard lock(attach->mu);
      if (!attach->pending.empty()) {
        tap.emplace(std::move(attach->pending.back()));
        attach->pending.clear();
      }
    }
    hand_off_frames(*ring, *track, buffer, *state, tap, timeline, accumulator);
    if (stopping) break;
    std::this_thread::sleep_for(kWriterPassPause);
  }
  std::lock_guard lock(attach->mu);
  attach->open = false;
  attach->pending.clear();
}

}  // namespace

base::Result<WriterHandle> start_track_writer(std::shared_ptr<TrackWriter> track, std::string_view track_name,
                                              std::optional<LiveTapSender> tap) {
  WriterHandle handle;
  handle.ring_ = rec::ring_create(rec::kCaptureRingBytes);
  handle.state_ = std::make_shared<WriterState>();
  handle.stop_ = std::make_shared<std::atomic<bool>>(false);
  handle.attach_ = std::make_shared<TapAttach>();
  auto thread = base::NamedThread::spawn(
      fmt::format("meeting-{}-writer", track_name),
      [track = std::move(track), ring = handle.ring_, state = handle.state_, stop = handle.stop_,
       attach = handle.attach_, tap = std::move(tap)]() mutable {
        writer_thread_loop(std::move(track), std::move(ring), std::move(state), std::move(stop), std::move(attach),
                           std::move(tap));
      });
  if (!thread) return std::unexpected(thread.error());
  handle.thread_.emplace(std::move(*thread));
  return handle;
}

bool WriterHandle::attach_tap(LiveTapSender sender) {
  if (!attach_) return false;
  std::lock_guard lock(attach_->mu);
  if (!attach_->open) return false;
  attach_->pending.push_back(std::move(sender));
  return true;
}

void WriterHandle::stop() {
  if (!thread_ || !stop_) return;  // stopped, or moved from
  stop_->store(true, std::memory_order_release);
  (void)thread_->join();
  thread_.reset();
}

std::optional<LiveTapReceiver> attach_live_tap(WriterHandle& writer) {
  auto [sender, receiver] = make_live_tap();
  if (!writer.attach_tap(std::move(sender))) return std::nullopt;
  return std::move(receiver);
}

}  // namespace zuvo::hub::meetings::handoff
