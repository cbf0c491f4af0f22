#pragma once
// The online side of the take thread's state: its lines (standby line, executor) and its circuit
// breaker. Owned by the take thread through TakeThreadState::online; no lock.

#include <map>
#include <memory>

#include "hub/dictation/take/online/online_circuit.h"
#include "hub/dictation/take/online/standby_line.h"
#include "hub/dictation/take/parts/take_parts.h"
#include "hub/dictation/take/runtime/take_thread.h"

namespace zuvo::hub::dictation::take {

struct OnlineSide {
  online::OnlineLineState lines;
  online::OnlineCircuit circuit;
  // The records of the takes in TakeThreadState::translating_takes, under the same ids, until
  // their job answers (TranslatingTake holds only the job's state).
  std::map<TakeId, std::shared_ptr<TakeParts>> translating_records;
};

}  // namespace zuvo::hub::dictation::take
