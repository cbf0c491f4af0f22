#include "core/meetings/recording/track/track_writer.h"

#include <string>
#include <system_error>
#include <utility>

#include "base/named_thread.h"

namespace zuvo::core::meetings::recording::track {

struct TrackWriter::Shared {
  std::shared_ptr<CaptureRing> ring;
  writer::Wakeup wakeup;
  TrackWriterOptions options;
};

namespace {

constexpr std::size_t kMaxChunkBytes = journal::kChunkMaxBytes;
constexpr auto kRequestRetry = std::chrono::milliseconds(1);

std::span<const std::byte> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Waits until the request numbered `sequence` was handled or the thread ended.
void await_request(TrackWriterStatus& status, std::uint64_t sequence, std::unique_lock<std::mutex>& lock) {
  status.changed.wait(lock, [&] { return status.completed_requests >= sequence || status.finished; });
}

}  // namespace

journal::CaptureResult<std::shared_ptr<TrackWriter>> track_writer_open(const std::filesystem::path& folder,
                                                                       std::string_view track_id,
                                                                       const TrackWriterOptions& options) {
  auto journal_writer = journal::create_capture_writer(folder, track_id);
  if (!journal_writer) return std::unexpected(journal_writer.error());

  std::shared_ptr<TrackWriter> writer(new TrackWriter());
  writer->status_ = std::make_shared<TrackWriterStatus>();
  writer->shared_ = std::make_shared<TrackWriter::Shared>();
  writer->shared_->ring = ring_create(options.ring_capacity);
  writer->shared_->options = options;
  try {
    writer->thread_ = std::thread(
        [status = writer->status_, shared = writer->shared_, journal = std::move(*journal_writer)]() mutable {
          base::set_current_thread_name(std::string(writer::kJournalThreadName));
          writer::run_journal_thread(std::move(journal), *shared->ring, *status, shared->wakeup, shared->options);
        });
  } catch (const std::system_error& e) {
    return std::unexpected(journal::CaptureError{"capture_writer_unavailable", e.code().value()});
  }
  return writer;
}

TrackWriter::~TrackWriter() {
  {
    std::lock_guard lock(producer_mu_);
    closed_ = true;
  }
  {
    std::lock_guard lock(status_->mu);
    status_->stop_requested = true;
    status_->stop_requested_now.store(true, std::memory_order_release);
  }
  shared_->wakeup.wake();
  std::lock_guard lock(join_mu_);
  if (!thread_.joinable()) return;
  bool finished = false;
  {
    std::lock_guard status_lock(status_->mu);
    finished = status_->finished;
  }
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

PushResult track_push_audio(TrackWriter& writer, std::span<const std::byte> pcm, std::int64_t position_ms) {
  if (pcm.size() > kMaxChunkBytes || pcm.size() % 2 != 0 || position_ms < 0) return PushResult::Invalid;
  auto& status = *writer.status_;
  if (status.failed_now.load(std::memory_order_acquire)) return PushResult::WriterFailed;

  bool written = false;
  {
    std::lock_guard lock(writer.producer_mu_);
    if (writer.closed_) return PushResult::Closed;
    auto& ring = *writer.shared_->ring;
    const bool marker_in = !writer.overflow_ || ring_push(ring, RecordKind::gap, {}, 0);
    written = marker_in && ring_push(ring, RecordKind::audio, pcm, static_cast<std::uint64_t>(position_ms));
    writer.overflow_ = !written;
  }
  writer.shared_->wakeup.wake();
  if (!written) {
    status.dropped_samples.fetch_add(pcm.size() / 2, std::memory_order_relaxed);
    status.dropped_chunks.fetch_add(1, std::memory_order_relaxed);
    return PushResult::Dropped;
  }
  return PushResult::Written;
}

// Sends a flush or finish request unless the writer is closed; answers its sequence number.
std::uint64_t send_request(TrackWriter& writer, RecordKind kind, std::string_view payload, bool close) {
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(writer.producer_mu_);
    if (writer.closed_) return writer.request_count_;
    auto& ring = *writer.shared_->ring;
    while (!ring_push(ring, kind, bytes_of(payload), 0)) {
      {
        std::lock_guard status_lock(writer.status_->mu);
        if (writer.status_->finished) break;
      }
      writer.shared_->wakeup.wake();
      std::this_thread::sleep_for(kRequestRetry);
    }
    sequence = ++writer.request_count_;
    writer.overflow_ = false;
    writer.closed_ = close;
  }
  writer.shared_->wakeup.wake();
  return sequence;
}

TrackSnapshot track_flush(TrackWriter& writer) {
  const std::uint64_t sequence = send_request(writer, RecordKind::flush, {}, false);
  {
    std::unique_lock lock(writer.status()->mu);
    await_request(*writer.status(), sequence, lock);
  }
  return track_snapshot(*writer.status());
}

TrackFinish track_finish(TrackWriter& writer, const std::optional<std::filesystem::path>& wav) {
  const std::string payload = wav ? wav->string() : std::string();
  const std::uint64_t sequence = send_request(writer, RecordKind::finish, payload, true);
  auto& status = *writer.status();
  TrackFinish answer;
  {
    std::unique_lock lock(status.mu);
    await_request(status, sequence, lock);
    answer.sealed_manifest = status.sealed_manifest;
    answer.wav_result = status.wav_result;
  }
  answer.snapshot = track_snapshot(status);
  return answer;
}

bool track_writer_join(TrackWriter& writer, std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(writer.producer_mu_);
    writer.closed_ = true;
  }
  auto& status = *writer.status_;
  {
    std::lock_guard lock(status.mu);
    status.stop_requested = true;
    status.stop_requested_now.store(true, std::memory_order_release);
  }
  writer.shared_->wakeup.wake();
  {
    std::unique_lock lock(status.mu);
    if (!status.changed.wait_for(lock, timeout, [&] { return status.finished; })) return false;
  }
  std::lock_guard lock(writer.join_mu_);
  if (writer.thread_.joinable()) writer.thread_.join();
  return true;
}

}  // namespace zuvo::core::meetings::recording::track
