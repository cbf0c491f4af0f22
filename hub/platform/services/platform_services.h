#pragma once
// The platform services that start-up brings up after sign-in. Most are not
// built yet: each writes its own stage line saying so and starts nothing.

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"
#include "hub/shell/app.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/uri_scheme.h"

namespace zuvo::hub::platform {

// Crash reporting; an error fails the hub's setup.
base::Status start_crash_reports(shell::App& app);

void open_session_store(shell::App& app);   // stage line "session"
void start_sync_ui(shell::App& app);        // stage line "sync"
void start_account_sync(shell::App& app);   // stage line "sync"
void start_leaderboard(shell::App& app);    // stage line "leaderboard"
void launch_onboarding(shell::App& app);    // stage line "onboarding launch"
void start_support_outbox(shell::App& app);
void start_analytics(shell::App& app);      // stage lines "analytics", "startup health"
void start_attribution(shell::App& app);    // stage line "attribution"
void start_update_check(shell::App& app);

// The hub's handling of window events; the shell's own handling stands for now.
void on_window_event(shell::App& app, shell::WindowEvent& event);
// Re-sends the window look on every change of the system colours.
void watch_system_colors(shell::App& app);
// The "zuvo-media" protocol: answers 404 while no media lane is registered.
void serve_media_protocol(shell::App& app, const std::string& window_label, shell::UriRequest request,
                          shell::UriResponder responder);

// "zuvo-display-language": tells every page the display language and the
// regional locale (null when unknown).
shell::Plugin display_language_plugin(const std::string& display_language,
                                      const std::optional<std::string>& regional_locale);

// "event=started <address>" / "event=finished <address>"; the address cut at
// its query or fragment, so that no token in it reaches a log.
std::string diagnostic_page_address(bool finished, const std::string& url);

// The body of "zuvo-network-watch": waits for network-change notifications
// until `stop` is asked for. Acting on them is not built yet.
void network_watch_loop(std::stop_token stop);

}  // namespace zuvo::hub::platform
