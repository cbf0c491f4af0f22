#include "hub/meetings/recorder/meeting_mic.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/named_thread.h"
#include "desktop/wasapi_input/owner.h"
#include "hub/meetings/handoff/hand_off.h"
#include "hub/meetings/recorder/mic_stream_clock.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::meetings::recorder {
namespace {

namespace wi = desktop::wasapi_input;
using namespace std::chrono_literals;
using platform::stage_log_write;

constexpr auto kStartWait = 5s;
constexpr auto kCloseWait = 3s;
constexpr std::uint64_t kGeneration = 1;

std::atomic<std::uint64_t> next_capture_key{1};

std::int64_t now_ms(Clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return ms > 0 ? ms : 0;
}

// The capture callback's state; the capture's owner thread is its only writer of audio.
struct MicSink {
  std::mutex mu;
  CaptureTarget target;
  std::shared_ptr<RecorderShared> shared;
  MicStreamClock clock;
  bool first_packet = true;
  bool was_discontinuous = false;
  std::uint64_t samples_received = 0;
  std::vector<std::int16_t> samples;

  // Failures for the supervision thread.
  std::condition_variable wake;
  std::optional<std::string> failure;
  bool stop = false;

  void on_audio(const wi::AudioBatch& batch) {
    std::lock_guard lock(mu);
    const auto n = static_cast<std::int64_t>(batch.samples.size());
    if (n == 0) return;
    samples.assign(batch.samples.begin(), batch.samples.end());
    if (shared->sound_check_paused.load()) std::fill(samples.begin(), samples.end(), std::int16_t{0});
    const bool discontinuity = batch.discontinuity_seen && !was_discontinuous;
    was_discontinuous = batch.discontinuity_seen;
    const std::int64_t wall = now_ms(target.started_at);
    const std::int64_t position = mic_stream_position(clock, wall, n, discontinuity);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(samples.data()), samples.size() * 2);
    handoff::hand_off_push(*target.ring, *target.writer_state, bytes, position);
    samples_received += static_cast<std::uint64_t>(n);
    if (first_packet) {
      first_packet = false;
      shared->first_after_reopen_ms.store(position);
    }
    shared->audio_end_ms.store(position + n * 1000 / 16'000);
    shared->last_buffer_ms.store(wall);
  }

  void on_failure(std::string text) {
    {
      std::lock_guard lock(mu);
      if (!failure) failure = std::move(text);
    }
    wake.notify_all();
  }
};

// Records the loss once: an open gap where the audio ended, `microphone_down` and the reason.
void record_mic_loss(MicSink& sink, const std::string& reason) {
  auto& shared = *sink.shared;
  shared.set_error(reason);
  if (shared.microphone_down.exchange(true)) return;
  const std::int64_t end = shared.audio_end_ms.load();
  const std::int64_t start = end >= 0 ? end : now_ms(sink.target.started_at);
  {
    std::lock_guard lock(shared.gaps_mu);
    if (shared.microphone_gaps.empty() || shared.microphone_gaps.back().end_ms) shared.microphone_gaps.push_back({start, {}});
  }
  shared.first_after_reopen_ms.store(-1);
  stage_log_write("meeting mic lost", fmt::format("Microphone: {}; opening it again", reason));
  bool delivered = false;
  {
    std::lock_guard lock(sink.mu);
    delivered = sink.samples_received > 0;
  }
  if (delivered) stage_log_write("meeting error event", "meeting_mic_lost");
}

class MeetingMic final : public CaptureHandle {
 public:
  MeetingMic(std::shared_ptr<MicSink> sink, base::NamedThread thread) : sink_(std::move(sink)), thread_(std::move(thread)) {}
  ~MeetingMic() override { stop(); }

  void stop() override {
    {
      std::lock_guard lock(sink_->mu);
      sink_->stop = true;
    }
    sink_->wake.notify_all();
    (void)thread_.join();
  }

 private:
  std::shared_ptr<MicSink> sink_;
  base::NamedThread thread_;
};

// Opens the default microphone; the failure's text otherwise (nothing is left open).
std::expected<wi::CapturePtr, std::string> open_meeting_mic_capture(const std::shared_ptr<os::Microphones>& microphones,
                                                                     const std::shared_ptr<MicSink>& sink) {
  auto callback = [sink](wi::CaptureEvent event) {
    if (const auto* batch = std::get_if<wi::AudioBatch>(&event)) {
      sink->on_audio(*batch);
    } else if (const auto* failed = std::get_if<wi::CaptureFailed>(&event)) {
      sink->on_failure(wi::capture_error_text(failed->error));
    }
  };
  auto capture = wi::open_capture(wi::CaptureSelection{}, next_capture_key.fetch_add(1), std::move(callback),
                                  wi::wasapi_client_factory(microphones));
  if (!capture) return std::unexpected(wi::capture_error_text(capture.error()));
  auto fail = [&](const wi::CaptureError& error) {
    (void)wi::close_capture_and_wait(*capture, kCloseWait);
    return std::unexpected(wi::capture_error_text(error));
  };
  if (auto segment = wi::begin_segment(*capture, kGeneration); !segment) return fail(segment.error());
  if (auto started = wi::start_capture(*capture); !started) return fail(started.error());
  if (auto running = wi::wait_capture(*capture, kStartWait, false); !running) return fail(running.error());
  return *capture;
}

}  // namespace

MicStarter meeting_mic_starter(std::shared_ptr<os::Microphones> microphones) {
  return [microphones](CaptureTarget target,
                       std::shared_ptr<RecorderShared> shared) -> base::Result<std::unique_ptr<CaptureHandle>> {
    auto sink = std::make_shared<MicSink>();
    sink->target = std::move(target);
    sink->shared = shared;

    std::optional<wi::CapturePtr> capture;
    if (auto opened = open_meeting_mic_capture(microphones, sink)) {
      capture = *opened;
      stage_log_write("meeting mic started", "Microphone: attempt 1");
    } else {
      stage_log_write("meeting mic failed", fmt::format("Microphone: {}; trying again", opened.error()));
      shared->set_error(opened.error());
      shared->microphone_down.store(true);
    }

    auto thread = base::NamedThread::spawn("meeting-mic", [sink, capture]() mutable {
      for (;;) {
        std::optional<std::string> failure;
        {
          std::unique_lock lock(sink->mu);
          sink->wake.wait(lock, [&] { return sink->stop || sink->failure.has_value(); });
          if (sink->stop) break;
          failure = std::exchange(sink->failure, std::nullopt);
        }
        if (failure && capture) {
          (void)wi::close_capture_and_wait(*capture, kCloseWait);
          capture.reset();
          record_mic_loss(*sink, *failure);
        }
      }
      if (capture) (void)wi::close_capture_and_wait(*capture, kCloseWait);
    });
    if (!thread) {
      if (capture) (void)wi::close_capture_and_wait(*capture, kCloseWait);
      return std::unexpected(thread.error());
    }
    return std::make_unique<MeetingMic>(sink, std::move(*thread));
  };
}

}  // namespace zuvo::hub::meetings::recorder
