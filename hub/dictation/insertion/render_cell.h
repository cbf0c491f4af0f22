#pragma once
// The delayed-render cell of the paste thread: the text offered by delayed
// rendering and what happened to it (reads after the keys, the render, the
// clipboard emptied by someone else). The system keeps it in the paste
// thread's own storage; here the clipboard owner's calls arrive on the reading
// application's thread, so the cell has a lock of its own, held only for the
// duration of each call. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::hub::dictation::insertion {

using Instant = std::chrono::steady_clock::time_point;

struct CellContent {
  std::u16string text{};
  std::vector<Instant> reads{};  // reads at or after the keys were sent
  bool rendered = false;
  std::uint32_t rendered_sequence = 0;
  std::optional<Instant> keys_sent_at{};
  bool waiting = true;  // stored and not yet asked for
  bool destroyed = false;
};

// A look at the cell without changing it.
struct CellStatus {
  bool holds_text = false;
  bool waiting = false;
  bool destroyed = false;
  std::size_t reads = 0;
};

class DelayedRenderCell {
 public:
  // Replaces the text and resets everything else.
  void store_text(std::u16string text);
  // A reader asked for the text: records a read when the keys were sent at or
  // before now, ends the wait; none when empty.
  std::optional<std::u16string> render_request(Instant now = std::chrono::steady_clock::now());
  // The owner must render everything: the text only while still waiting.
  std::optional<std::u16string> render_all();
  // Empties the cell; the text only when it was still waiting.
  std::optional<std::u16string> take_waiting_text();
  // Empties the cell, answering all it held.
  std::optional<CellContent> take();
  bool rendered_with(std::uint32_t sequence) const;
  // Marks the render with the sequence number read after it (only while a text is held).
  void set_rendered(std::uint32_t sequence);
  void set_keys_sent(Instant at);
  // The clipboard was emptied by someone: the offer is gone.
  void mark_destroyed();
  CellStatus status() const;

 private:
  mutable std::mutex mutex_;
  std::optional<CellContent> content_{};
};

}  // namespace zuvo::hub::dictation::insertion
