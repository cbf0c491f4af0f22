#pragma once
// The release tail: how long a take keeps recording after its key is let go. The tracker is fed
// every batch of the take's 16 kHz audio; it keeps a 1 dB level histogram of the take (101 bins,
// 0 to -100 dBFS), derives a voice threshold from it, and keeps the last second of batches with
// their voiced sample counts. The decision cuts the tail when the recent audio holds almost no
// voice, or shortens it when the voice has already stopped. Not thread-safe: the take microphone
// shares it behind SharedTailTracker's lock.

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <utility>

namespace zuvo::hub::dictation::take {

inline constexpr double kTailWindowMs = 1000;
inline constexpr double kTailLastPartMs = 20;

struct TailAnalysis {
  double span_ms = kTailWindowMs;  // what the window covers when enough audio is there
  double window_ms = 0;
  double voiced_ms = 0;
  double last_ms = 0;  // the newest batches making up at least 20 ms (less when not available)
  double last_voiced_ms = 0;
  std::uint32_t configured_ms = 0;
};

class ReleaseTailTracker {
 public:
  explicit ReleaseTailTracker(std::uint32_t rate = 16000) : rate_(rate == 0 ? 16000 : rate) {}

  void feed(std::span<const std::int16_t> samples);
  TailAnalysis analyse(std::uint32_t configured_ms) const;
  // The level (dBFS) a batch must reach to count as voice, from the take's histogram so far.
  double voice_threshold_db() const;

 private:
  std::uint32_t rate_;
  std::array<std::uint64_t, 101> histogram_{};  // bin i: batches at about -i dBFS
  std::uint64_t batches_ = 0;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> window_;  // (samples, voiced samples)
  std::uint64_t window_samples_ = 0;
};

// The tracker with the lock that guards it.
struct SharedTailTracker {
  explicit SharedTailTracker(std::uint32_t rate = 16000) : tracker(rate) {}
  std::mutex mu;
  ReleaseTailTracker tracker;
};

// The tail in milliseconds: for a consistent analysis 0 when the window holds less than 15 ms of
// voice, at most 100 when its last 20 ms hold less than 3 ms of voice, else the configured value;
// the configured value for an inconsistent one.
std::uint32_t decide_release_tail(const TailAnalysis& analysis);

}  // namespace zuvo::hub::dictation::take
