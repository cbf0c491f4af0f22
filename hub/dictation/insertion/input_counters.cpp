#include "hub/dictation/insertion/input_counters.h"

namespace zuvo::hub::dictation::insertion {

void note_last_input(InputCounters& counters, std::uint8_t kind, std::uint32_t tick) {
  std::uint64_t old = counters.last_input_word.load();
  std::uint64_t next = 0;
  do {
    const auto count = static_cast<std::uint32_t>(old & 0x3FFFFFFFu);
    next = last_input_word(tick, kind, count + 1);
  } while (!counters.last_input_word.compare_exchange_weak(old, next));
}

void note_pointer_input(InputCounters& counters, std::uint8_t kind, std::uint32_t tick) {
  note_last_input(counters, kind, tick);
}

}  // namespace zuvo::hub::dictation::insertion
