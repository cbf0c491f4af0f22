#pragma once
// The microphone sound check's monitor: a baseline of the microphone writer's level statistics and
// whether the microphone is taken to be silent. 16,000 frames are one second. Pure values.

#include <optional>
#include <string>

#include "hub/meetings/handoff/level_stats.h"

namespace zuvo::hub::meetings::recorder {

using handoff::LevelStats;

struct SoundMonitor {
  LevelStats baseline;
  bool silent = false;
};

enum class SoundChange { none, became_silent, sound_back };

// The silence test on fresh statistics: "no sample above -55 dBFS in the {:.1} s since the
// microphone opened" when nothing passed -55 dBFS since the baseline and 20 s were measured since
// it; else "only digital zero for the last {:.1} s" when the last non-zero sample is 20 s back.
std::optional<std::string> sound_monitor_text(const SoundMonitor& monitor, const LevelStats& fresh);

// Silent: sound is back once 50 loud 20 ms blocks ran in a row. Not silent: the silence test.
SoundChange sound_monitor_check(SoundMonitor& monitor, const LevelStats& fresh);

// The statistics become the baseline; true when that cleared `silent`.
bool sound_monitor_rebase(SoundMonitor& monitor, const LevelStats& fresh);

}  // namespace zuvo::hub::meetings::recorder
