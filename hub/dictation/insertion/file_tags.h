#pragma once
// File tags in coding applications: the trigger and the file's name typed key
// by key so that the application opens its file list, a watcher thread
// "zuvo-dictation-file-tag" that looks through UI Automation for the list
// showing the tag, and Enter to accept it. Typing runs on the paste thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "hub/dictation/input_threads/thread_mailbox.h"
#include "hub/dictation/insertion/foreground.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

// One piece of a plan typed with file tags.
struct TextRun {
  std::string text{};
  friend bool operator==(const TextRun&, const TextRun&) = default;
};
// Typed as the trigger and then the name (or only its typed prefix first).
struct FileTag {
  std::string name{};
  std::optional<std::string> typed_prefix{};
  char32_t trigger = U'@';
  friend bool operator==(const FileTag&, const FileTag&) = default;
};
using Segment = std::variant<TextRun, FileTag>;

// Shared by the typing side (writes go) and the watcher (writes the rest).
struct FileTagWatch {
  std::atomic<std::uint64_t> shown_after_ms{0};
  std::atomic<bool> armed{false};
  std::atomic<bool> go{false};
  std::atomic<bool> shown{false};
  std::atomic<bool> done{false};
};

struct FileTagTyped {
  std::uint32_t sent = 0;  // keys taken
  std::uint64_t total = 0;
  bool accepted = false;  // the list showed the tag and the target is still in front

  friend bool operator==(const FileTagTyped&, const FileTagTyped&) = default;
};

// Types one tag, pumping `mailbox` while it waits (at most 300 ms before the
// keys and 1.3 s after). When only a prefix was typed and the tag was not
// accepted, the rest of the name follows as text.
FileTagTyped type_file_tag(InsertionServices& services, input_threads::ThreadMailbox& mailbox, os::Clock& clock,
                           std::uint64_t take, const PasteTarget& target, char32_t trigger, std::string_view name,
                           const std::optional<std::string>& typed_prefix);

// Presses Enter and pumps for 120 ms; true when both key events were taken.
bool press_enter_and_pump(InsertionServices& services, input_threads::ThreadMailbox& mailbox, os::Clock& clock);

// The watcher's work: a first look at the window's file list, then after go a
// look every 40 ms for up to 1.2 s until the list shows more matches. Ends
// early when `stop` is requested.
void watch_file_list(InsertionServices& services, os::WindowId window, const std::string& name, bool prefix_typed,
                     FileTagWatch& watch, std::stop_token stop);

}  // namespace zuvo::hub::dictation::insertion
