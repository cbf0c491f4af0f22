#pragma once
// The main window's start-up decisions: show it or stay in the tray at start
// and on a later launch, and the summon that shows it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hub/shell/app.h"

namespace zuvo::hub {

// Any argument after the first equals "--background" (ASCII case ignored).
bool is_background_launch(std::span<const std::string> args);
bool should_show_main_window(std::span<const std::string> args, bool guide_showing);
bool second_start_shows(std::span<const std::string> args, bool guide_showing, bool quit_under_way);

// The shown flag: true once any path has shown the main window.
bool main_window_shown();
void set_main_window_shown();

// The first show-or-tray decision; stage line "window start".
void window_start(shell::App& app);
// A later launch's arguments; stage line "second start".
void second_start(shell::App& app, const std::vector<std::string>& args);
// Shows the main window from a job on the main thread (breadcrumb "window show").
void show_main_window(shell::App& app, std::string source);
void main_web_view_retry(shell::App& app);

}  // namespace zuvo::hub
