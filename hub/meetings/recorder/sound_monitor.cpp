#include "hub/meetings/recorder/sound_monitor.h"

#include <fmt/format.h>

namespace zuvo::hub::meetings::recorder {
namespace {

constexpr std::uint64_t kFramesPerSecond = 16'000;
constexpr std::uint64_t kSilenceFrames = 20 * kFramesPerSecond;
constexpr std::uint64_t kSoundBackBlocks = 50;

double seconds(std::uint64_t frames) { return static_cast<double>(frames) / kFramesPerSecond; }

}  // namespace

std::optional<std::string> sound_monitor_text(const SoundMonitor& monitor, const LevelStats& fresh) {
  const std::uint64_t since_baseline = fresh.frames >= monitor.baseline.frames ? fresh.frames - monitor.baseline.frames : 0;
  if (fresh.last_loud_end <= monitor.baseline.frames && since_baseline >= kSilenceFrames) {
    return fmt::format("no sample above -55 dBFS in the {:.1f} s since the microphone opened", seconds(since_baseline));
  }
  const std::uint64_t zero_frames = fresh.frames - std::min(fresh.frames, fresh.last_nonzero_end);
  if (zero_frames >= kSilenceFrames) return fmt::format("only digital zero for the last {:.1f} s", seconds(zero_frames));
  return std::nullopt;
}

SoundChange sound_monitor_check(SoundMonitor& monitor, const LevelStats& fresh) {
  if (monitor.silent) {
    if (fresh.loud_run < kSoundBackBlocks) return SoundChange::none;
    monitor.silent = false;
    return SoundChange::sound_back;
  }
  if (!sound_monitor_text(monitor, fresh)) return SoundChange::none;
  monitor.silent = true;
  return SoundChange::became_silent;
}

bool sound_monitor_rebase(SoundMonitor& monitor, const LevelStats& fresh) {
  monitor.baseline = fresh;
  if (!monitor.silent || sound_monitor_text(monitor, fresh)) return false;
  monitor.silent = false;
  return true;
}

}  // namespace zuvo::hub::meetings::recorder
