#pragma once
// The main window's start-up decisions: show it or stay in the tray at start
// and on a later launch, and the summon that shows it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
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

// The main window's sizes for a screen work area of w x h logical pixels; a
// missing, non-finite or non-positive area gives each one's fallback.
shell::Size guide_window_size(std::optional<shell::Size> area);
shell::Size normal_minimum_size(std::optional<shell::Size> area);
shell::Size default_window_size(std::optional<shell::Size> area);
// Fixes the window to one size: no largest size, smallest, size, largest.
// Failed requests are dropped.
void pin_window_size(shell::App& app, std::string_view label, shell::Size size);
// Fits the main window to its screen: pinned to the guide size while the
// welcome guide shows, else the normal minimum and the default size. Values
// already applied are not sent again until forget_main_window_fit().
void fit_main_window(shell::App& app, bool first_fit);
void forget_main_window_fit();

// Registers the main web view's process-failed handler.
base::Status arm_main_web_view_recovery(shell::App& app);
// Stage line "main web view recovered" "action=<action> result=ok|failed(<error>)".
void report_main_web_view_recovered(std::string_view action, const std::optional<std::string>& error);

}  // namespace zuvo::hub
