#pragma once
// The input activity counters the insertion road shares: process-wide words,
// read with single atomic loads and never reset. Thread-safe.

#include <atomic>
#include <cstdint>

namespace zuvo::hub::dictation::insertion {

// Kinds stored in the last-input word.
inline constexpr std::uint8_t kInputKey = 0;
inline constexpr std::uint8_t kInputPointerButton = 1;
inline constexpr std::uint8_t kInputWheel = 2;
inline constexpr std::uint8_t kInputForegroundChange = 3;

struct InputCounters {
  // +1 for every user key-down of a non-modifier key and every mouse button-down.
  std::atomic<std::uint64_t> user_input{0};
  // +1 for every raw mouse event with button or wheel flags.
  std::atomic<std::uint64_t> pointer_activity{0};
  // +1 before each batch of synthetic keys sent outside the paste chord.
  std::atomic<std::uint64_t> synthetic_input{0};
  // Tick (bits 63..32), kind (31..30), running count (29..0, wrapping).
  std::atomic<std::uint64_t> last_input_word{0};
};

// Packs a last-input word.
constexpr std::uint64_t last_input_word(std::uint32_t tick, std::uint8_t kind, std::uint32_t count) {
  return (std::uint64_t{tick} << 32) | (std::uint64_t{kind & 3u} << 30) | (count & 0x3FFFFFFFu);
}

// Stores {tick, kind, count + 1} by compare-and-swap.
void note_last_input(InputCounters& counters, std::uint8_t kind, std::uint32_t tick);

// A raw mouse event with button (kind 1) or wheel (kind 2) flags; the tick is
// the system's millisecond tick count.
void note_pointer_input(InputCounters& counters, std::uint8_t kind, std::uint32_t tick);

}  // namespace zuvo::hub::dictation::insertion
