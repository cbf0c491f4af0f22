#include "hub/meetings/recorder/scripted_loopback.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>

#include "base/named_thread.h"
#include "hub/meetings/handoff/hand_off.h"

namespace zuvo::hub::meetings::recorder {
namespace {

class ScriptedLoopback final : public LoopbackHandle {
 public:
  ScriptedLoopback() = default;
  ~ScriptedLoopback() override { stop(); }

  void stop() override {
    if (!thread_) return;
    thread_->request_stop();
    (void)thread_->join();
  }
  const LoopbackCounters& counters() const override { return *counters_; }

  std::shared_ptr<LoopbackCounters> counters_ = std::make_shared<LoopbackCounters>();
  std::optional<base::NamedThread> thread_;
};

}  // namespace

LoopbackStarter scripted_loopback_starter(LoopbackScript script) {
  return [script = std::move(script)](CaptureTarget target) -> base::Result<std::unique_ptr<LoopbackHandle>> {
    auto handle = std::make_unique<ScriptedLoopback>();
    auto counters = handle->counters_;
    counters->opens.store(1);
    counters->device_missing.store(script.device_missing);
    auto thread = base::NamedThread::spawn(
        "meeting-loopback", [script, target = std::move(target), counters](std::stop_token stop) {
          const std::size_t chunk_bytes = std::max<std::size_t>(script.chunk_frames, 1) * 2;
          std::size_t offset = 0;
          while (offset + 1 < script.pcm.size() && !stop.stop_requested()) {
            const std::size_t size = std::min(chunk_bytes, (script.pcm.size() - offset) / 2 * 2);
            const std::span<const std::byte> chunk(reinterpret_cast<const std::byte*>(script.pcm.data() + offset), size);
            const auto position = script.start_ms + static_cast<std::int64_t>(offset / 2 / 16);
            handoff::hand_off_push(*target.ring, *target.writer_state, chunk, position);
            counters->audio_progress.fetch_add(size / 2);
            offset += size;
          }
        });
    if (!thread) return std::unexpected(thread.error());
    handle->thread_.emplace(std::move(*thread));
    return handle;
  };
}

}  // namespace zuvo::hub::meetings::recorder
