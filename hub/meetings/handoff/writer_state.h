#pragma once
// `WriterState`: what a track's writer thread shares with the capture side and the recorder: the
// hand-off counters, the level statistics of the accepted audio (behind their own lock) and the
// largest chunk RMS since it was last taken. Thread-safe.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "hub/meetings/handoff/level_stats.h"
#include "hub/meetings/record_view/nearlive_state.h"

namespace zuvo::hub::meetings::handoff {

struct WriterState {
  std::atomic<std::uint64_t> ring_dropped_frames{0};   // the capture side could not hand over
  std::atomic<std::uint64_t> track_refused_frames{0};  // the track writer did not take
  std::atomic<std::uint64_t> tap_dropped_frames{0};    // the live tap was full
  std::atomic<std::uint64_t> silence_filled_frames{0};
  std::atomic<std::uint64_t> timeline_breaks{0};
  std::atomic<double> peak_rms{0.0};

  mutable std::mutex levels_mu;
  LevelStats levels;  // guarded by levels_mu

  HandoffCounters counters() const {
    return HandoffCounters{ring_dropped_frames.load(), track_refused_frames.load(), tap_dropped_frames.load()};
  }
  LevelStats levels_copy() const {
    std::lock_guard lock(levels_mu);
    return levels;
  }
  // The largest chunk RMS since the last take; 0 afterwards.
  double take_peak_rms() { return peak_rms.exchange(0.0); }
  void raise_peak_rms(double rms) {
    double seen = peak_rms.load();
    while (rms > seen && !peak_rms.compare_exchange_weak(seen, rms)) {
    }
  }
};

}  // namespace zuvo::hub::meetings::handoff
