#pragma once
// The body of a track's journal thread ("zuvo-meeting-journal"): drains the track ring into the
// track's capture journal. Audio is appended, flush requests and gap markers break the part, a
// finish request seals the journal and exports the WAV file it names. The first failure makes the
// writer unhealthy: later audio, flush and gap records are consumed and skipped, so producers never
// block; a finish still seals. After every record the progress is published in the status; an
// exception anywhere ends the loop as "capture_writer_panicked". The loop ends when a stop was
// requested and the ring is empty; `finished` is always set at the end.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/meetings/recording/journal/capture_writer.h"
#include "core/meetings/recording/ring/capture_ring.h"
#include "core/meetings/recording/writer/track_status.h"
#include "core/meetings/recording/writer/wakeup.h"

namespace zuvo::core::meetings::recording::writer {

inline constexpr std::string_view kJournalThreadName = "zuvo-meeting-journal";
inline constexpr auto kIdleCheck = std::chrono::milliseconds(20);

struct TrackWriterOptions {
  std::size_t ring_capacity = kCaptureRingBytes;
  // For tests: raise an unexpected failure ("panic probe") just before audio chunk `chunk`
  // (counted from 0).
  struct PanicProbe {
    bool enabled = false;
    std::uint64_t chunk = 0;
  } panic_probe;
  // For tests: a pause before each audio chunk is written.
  std::chrono::nanoseconds chunk_delay{0};
};

// Runs on the journal thread until the end described above. Never throws.
void run_journal_thread(journal::CaptureWriter writer, CaptureRing& ring, TrackWriterStatus& status,
                        Wakeup& wakeup, const TrackWriterOptions& options) noexcept;

}  // namespace zuvo::core::meetings::recording::writer
