#pragma once
// A system-audio loopback capture played from a script: the given 16 kHz mono 16-bit audio is
// handed to the system track in chunks on the thread "meeting-loopback", placed on the recording
// clock from its first frame at `start_ms`, as fast as the ring takes it (a refused chunk is
// counted as dropped, as a real capture would). For tests and the hub without a sound server.

#include <cstdint>
#include <string>

#include "hub/meetings/recorder/recorder_services.h"

namespace zuvo::hub::meetings::recorder {

struct LoopbackScript {
  std::string pcm;  // little-endian samples
  std::int64_t start_ms = 0;
  std::size_t chunk_frames = 1'600;
  bool device_missing = false;
};

LoopbackStarter scripted_loopback_starter(LoopbackScript script);

}  // namespace zuvo::hub::meetings::recorder
