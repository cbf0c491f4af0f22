#include "core/meetings/recording/writer/journal_thread.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "core/meetings/recording/journal_so_far/wav_export.h"

namespace zuvo::core::meetings::recording::writer {
namespace {

std::string_view as_text(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What one record changed that only the journal thread knows.
struct Outcome {
  bool request = false;
  bool finish = false;
  std::optional<Manifest> sealed_manifest;
  WavResult wav_result;
};

class JournalLoop {
 public:
  JournalLoop(journal::CaptureWriter writer, TrackWriterStatus& status, const TrackWriterOptions& options)
      : writer_(std::move(writer)), status_(status), options_(options) {}

  Outcome handle(const PoppedRecord& record, const std::vector<std::byte>& payload) {
    Outcome outcome;
    switch (record.kind) {
      case RecordKind::audio: write_audio(record.value, payload); break;
      case RecordKind::flush:
        outcome.request = true;
        break_part();
        break;
      case RecordKind::gap: break_part(); break;
      case RecordKind::finish:
        outcome.request = true;
        outcome.finish = true;
        finish(as_text(payload), outcome);
        break;
    }
    return outcome;
  }

  void publish(const Outcome& outcome) {
    const Manifest& manifest = writer_.manifest();
    const std::uint64_t committed = manifest_committed_frames(manifest);
    status_.committed_frames_now.store(committed, std::memory_order_release);
    {
      std::lock_guard lock(status_.mu);
      status_.frames_appended = static_cast<std::uint64_t>(std::max<std::int64_t>(writer_.frames_written(), 0));
      status_.committed_frames = committed;
      status_.committed_end_ms = manifest_committed_end_ms(manifest);
      status_.part_count = manifest.parts.size();
      status_.sealed = writer_.sealed();
      if (error_) {
        status_.error = error_;
        status_.failed = true;
        status_.failed_now.store(true, std::memory_order_release);
      }
      if (outcome.request) ++status_.completed_requests;
      if (outcome.finish) {
        status_.sealed_manifest = outcome.sealed_manifest;
        status_.wav_result = outcome.wav_result;
      }
    }
    status_.changed.notify_all();
  }

 private:
  bool healthy() const { return !error_.has_value(); }

  void fail(CaptureError error) {
    if (healthy()) error_ = std::move(error);
  }

  void write_audio(std::uint64_t position, const std::vector<std::byte>& payload) {
    if (options_.panic_probe.enabled && chunk_ == options_.panic_probe.chunk) {
      throw std::runtime_error("panic probe");
    }
    if (options_.chunk_delay.count() > 0) std::this_thread::sleep_for(options_.chunk_delay);
    ++chunk_;
    if (!healthy()) return;
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(CaptureError{"invalid_pcm_chunk", std::nullopt});
      return;
    }
    if (auto appended = journal::append_capture_pcm(writer_, as_text(payload), static_cast<std::int64_t>(position));
        !appended) {
      fail(appended.error());
    }
  }

  void break_part() {
    if (!healthy()) return;
    if (auto broken = journal::break_capture_part(writer_); !broken) fail(broken.error());
  }

  void finish(std::string_view wav_path, Outcome& outcome) {
    auto sealed = journal::seal_capture(writer_);
    if (!sealed) {
      fail(sealed.error());
      return;
    }
    if (!wav_path.empty() && writer_.frames_written() > 0) {
      const std::filesystem::path destination(base::repair_utf8(wav_path));
      if (auto wav = journal_so_far::write_capture_wav(*sealed, writer_.folder(), destination); wav) {
        outcome.wav_result = WavResult{WavResult::Kind::done, std::nullopt};
      } else {
        outcome.wav_result = WavResult{WavResult::Kind::failed, wav.error()};
      }
    }
    outcome.sealed_manifest = std::move(*sealed);
  }

  journal::CaptureWriter writer_;
  TrackWriterStatus& status_;
  const TrackWriterOptions& options_;
  std::optional<CaptureError> error_;
  std::uint64_t chunk_ = 0;
};

}  // namespace

void run_journal_thread(journal::CaptureWriter writer, CaptureRing& ring, TrackWriterStatus& status,
                        Wakeup& wakeup, const TrackWriterOptions& options) noexcept {
  try {
    JournalLoop loop(std::move(writer), status, options);
    std::vector<std::byte> payload;
    payload.reserve(journal::kChunkMaxBytes);
    for (;;) {
      auto record = ring_pop(ring, payload);
      if (!record) {
        if (!status.stop_requested_now.load(std::memory_order_acquire)) {
          wakeup.sleep_for(kIdleCheck);
          continue;
        }
        // The stop was seen after the last push it follows; one more look drains that push.
        record = ring_pop(ring, payload);
        if (!record) break;
      }
      const Outcome outcome = loop.handle(*record, payload);
      loop.publish(outcome);
    }
  } catch (...) {
    std::lock_guard lock(status.mu);
    status.failed = true;
    status.failed_now.store(true, std::memory_order_release);
    status.error = CaptureError{std::string(kWriterPanicked), std::nullopt};
  }
  {
    std::lock_guard lock(status.mu);
    status.finished = true;
  }
  status.changed.notify_all();
}

}  // namespace zuvo::core::meetings::recording::writer
