#pragma once
// Where a take's audio and levels go besides its buffer: the history spool entry of a take that
// is not live, and the level displays (the live take's listener, the controller's level report,
// the pill). Each is a small interface the hub fills in; empty members do nothing. Called on the
// capture's owner thread; each implementation takes its own lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/runtime/take_step.h"

namespace zuvo::hub::dictation::take {

// The dictation history spool: begins, fills and ends a take's entry.
class TakeHistorySpool {
 public:
  virtual ~TakeHistorySpool() = default;
  // A new entry; none when the spool is disabled.
  virtual std::shared_ptr<HistorySpoolHandle> begin() = 0;
  virtual void append(HistorySpoolHandle& entry, std::span<const std::int16_t> samples) = 0;
  // Marks the entry ended; the entry is released afterwards.
  virtual void end(const std::shared_ptr<HistorySpoolHandle>& entry) = 0;
};

struct TakeLevelSinks {
  // Whether the take is in the live-take registry; empty: the process-wide registry.
  std::function<bool(TakeId)> take_is_live;
  // A live take's batch level (dBFS), boost gain (dB) and batch length (s): to the live take's
  // listener, then to the controller.
  std::function<void(TakeId, double level_dbfs, double gain_db, double seconds)> live_listener_level;
  std::function<void(TakeId, double level_dbfs, double gain_db, double seconds)> report_take_level;
  // The meter level 0..1: to a live take's listener, else to the pill.
  std::function<void(TakeId, double level)> live_listener_meter;
  std::function<void(TakeId, double level)> pill_show_level;
};

}  // namespace zuvo::hub::dictation::take
