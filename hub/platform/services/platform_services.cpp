#include "hub/platform/services/platform_services.h"

#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {

base::Status start_crash_reports(shell::App&) {
  base::log::for_module("zuvo_hub_lib::platform").info("crash capture is not built for this desktop");
  return base::ok();
}

void open_session_store(shell::App&) {
  stage_log_write("session", "outcome=unavailable");
  base::log::for_module("zuvo_hub_lib::platform").warn("the session store could not be opened: not built yet");
}

void start_sync_ui(shell::App&) { stage_log_write("sync", "ui=unavailable"); }
void start_account_sync(shell::App&) { stage_log_write("sync", "service=unavailable"); }
void start_leaderboard(shell::App&) { stage_log_write("leaderboard", "configured=false"); }
void launch_onboarding(shell::App&) { stage_log_write("onboarding launch", "due=unknown state=unavailable"); }
void start_support_outbox(shell::App&) {}
void start_analytics(shell::App&) {
  stage_log_write("analytics", "state=unavailable");
  stage_log_write("startup health", "state=unavailable");
}
void start_attribution(shell::App&) { stage_log_write("attribution", "state=unavailable"); }
void start_update_check(shell::App&) {
  base::log::for_module("zuvo_hub_lib::platform").info("the update check could not start: not built yet");
}

void on_window_event(shell::App&, shell::WindowEvent&) {}

void watch_system_colors(shell::App&) {}

void serve_media_protocol(shell::App&, const std::string&, shell::UriRequest, shell::UriResponder responder) {
  responder.respond(shell::UriResponse{.status = 404, .headers = {}, .body = {}});
}

shell::Plugin display_language_plugin(const std::string& display_language,
                                      const std::optional<std::string>& regional_locale) {
  const nlohmann::json language = display_language;
  const nlohmann::json locale = regional_locale ? nlohmann::json(*regional_locale) : nlohmann::json(nullptr);
  return shell::Plugin{
      .name = "zuvo-display-language",
      .init_scripts = {"window.__ZUVO_DISPLAY_LANGUAGE__=" + language.dump() +
                       ";window.__ZUVO_REGIONAL_LOCALE__=" + locale.dump() + ";"},
      .setup = {},
      .on_command = {},
  };
}

std::string diagnostic_page_address(bool finished, const std::string& url) {
  const auto cut = url.find_first_of("?#");
  return std::string("event=") + (finished ? "finished" : "started") + " " + url.substr(0, cut);
}

void network_watch_loop(std::stop_token stop) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  cv.wait(lock, stop, [] { return false; });
}

}  // namespace zuvo::hub::platform
