#pragma once
// A little of what the user looks at when a take starts: the foreground
// window's title, the text around the caret and the visible texts of the
// window's accessibility tree, within 40 ms. Password fields are never read,
// and a capture whose focus is a password field gives nothing at all. Runs on
// the calling thread; any thread.

#include <chrono>
#include <optional>
#include <string>

#include "os/clock/clock.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

struct ScreenContext {
  std::string title{};  // at most 512 UTF-16 units of the window title
  std::string text{};   // caret text and window texts joined by a line feed, or empty

  friend bool operator==(const ScreenContext&, const ScreenContext&) = default;
};

inline constexpr std::chrono::nanoseconds kScreenContextBudget{40'000'000};
inline constexpr std::size_t kWindowTextCharacters = 8192;

// None for no foreground window or a password field in focus.
std::optional<ScreenContext> capture_screen_context(InsertionServices& services, os::Clock& clock);

// The tree walk: names, values and help texts, skipping the focused element
// and password fields; at most 8192 characters, ending when the budget from
// `start` is spent.
std::string collect_window_texts(InsertionServices& services, os::Clock& clock, os::WindowId window,
                                 os::SteadyTime start);

}  // namespace zuvo::hub::dictation::insertion
