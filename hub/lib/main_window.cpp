#include "hub/lib/main_window.h"

#include <atomic>

#include <fmt/format.h>

#include "hub/lib/process_entry.h"
#include "hub/platform/stage_log/stage_breadcrumb.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub {
namespace {

std::atomic<bool> g_shown{false};

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string result_text(const base::Status& status) {
  if (status) return "ok";
  std::string error = status.error().message.empty() ? status.error().code : status.error().message;
  if (error.size() > 120) error.resize(120);
  return "failed(" + error + ")";
}

std::string clean_source(std::string_view source) {
  if (source.empty() || source.size() > 40) return "other";
  for (char c : source) {
    const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
    if (!fine) return "other";
  }
  return std::string(source);
}

void summon_and_show(shell::App& app, const std::string& source) {
  if (!app.window("main")) return;
  const auto unminimize = app.set_window_flag("main", shell::WindowFlag::minimized, false);
  const auto show = app.show("main");
  const auto focus = app.focus("main");
  const auto state = app.window("main");
  const std::string visible = state ? (state->config.visible ? "true" : "false") : "unknown";
  platform::stage_breadcrumb("window show",
                             fmt::format("source={} unminimize={} show={} focus={} visible={}", clean_source(source),
                                         result_text(unminimize), result_text(show), result_text(focus), visible));
}

// The welcome guide and the quit flow are not built yet.
bool welcome_guide_showing() { return false; }
bool quit_is_under_way() { return false; }

}  // namespace

bool is_background_launch(std::span<const std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (equals_ascii_ci(args[i], "--background")) return true;
  }
  return false;
}

bool should_show_main_window(std::span<const std::string> args, bool guide_showing) {
  const bool background = is_background_launch(args);
  if (guide_showing || background) return !background;
  for (const auto& a : args) {
    if (equals_ascii_ci(a, "--minimized")) return false;
  }
  return true;
}

bool second_start_shows(std::span<const std::string> args, bool guide_showing, bool quit_under_way) {
  return !quit_under_way && should_show_main_window(args, guide_showing);
}

bool main_window_shown() { return g_shown.load(); }
void set_main_window_shown() { g_shown.store(true); }

void main_web_view_retry(shell::App&) {}

void show_main_window(shell::App& app, std::string source) {
  set_main_window_shown();
  main_web_view_retry(app);
  app.run_on_main_thread([app, source = std::move(source)]() mutable { summon_and_show(app, source); });
}

void window_start(shell::App& app) {
  for (const auto& [stage, detail] : platform::take_early_breadcrumbs()) platform::stage_log_write(stage, detail);
  const auto args = process_arguments();
  const bool shows = should_show_main_window(args, welcome_guide_showing());
  platform::stage_log_write("window start",
                            fmt::format("shows={} background={}", shows, is_background_launch(args)));
  if (shows) show_main_window(app, "start");
}

void second_start(shell::App& app, const std::vector<std::string>& args) {
  const bool shows = second_start_shows(args, welcome_guide_showing(), quit_is_under_way());
  platform::stage_log_write("second start", fmt::format("shows={}", shows));
  if (shows) show_main_window(app, "second_start");
}

}  // namespace zuvo::hub
