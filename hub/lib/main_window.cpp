#include "hub/lib/main_window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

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

// The last sizes sent to the main window, each behind its own lock.
struct SentSize {
  std::mutex mu;
  std::optional<shell::Size> value;
  // True when `size` differs from what was sent last, which it now is.
  bool change(shell::Size size) {
    std::lock_guard lock(mu);
    if (value == size) return false;
    value = size;
    return true;
  }
  void forget() {
    std::lock_guard lock(mu);
    value.reset();
  }
};
SentSize g_sent_minimum;
SentSize g_sent_size;

std::optional<shell::Size> usable_area(std::optional<shell::Size> area) {
  if (!area || !std::isfinite(area->width) || !std::isfinite(area->height) || area->width <= 0 ||
      area->height <= 0) {
    return std::nullopt;
  }
  return area;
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

shell::Size guide_window_size(std::optional<shell::Size> area) {
  const auto a = usable_area(area);
  if (!a) return {940, 600};
  return {std::clamp(a->width - 40, 1.0, 940.0), std::clamp(a->height - 40, 1.0, 600.0)};
}

shell::Size normal_minimum_size(std::optional<shell::Size> area) {
  const auto a = usable_area(area);
  if (!a) return {1135, 680};
  return {std::min(a->width, 1135.0), std::min(a->height, 680.0)};
}

shell::Size default_window_size(std::optional<shell::Size> area) {
  const auto a = usable_area(area);
  if (!a) return {1180, 760};
  const shell::Size wanted{std::min(std::clamp(std::round(0.62 * a->width), 1180.0, 1600.0), a->width),
                           std::min(std::clamp(std::round(0.78 * a->height), 760.0, 1100.0), a->height)};
  const shell::Size floor{std::min(a->width, 1135.0), std::min(a->height, 680.0)};
  return {std::max(wanted.width, floor.width), std::max(wanted.height, floor.height)};
}

void pin_window_size(shell::App& app, std::string_view label, shell::Size size) {
  (void)app.set_max_size(label, std::nullopt);
  (void)app.set_min_size(label, size);
  (void)app.set_size(label, size);
  (void)app.set_max_size(label, size);
}

void fit_main_window(shell::App& app, bool /*first_fit: the headless shell places a first window as any other*/) {
  if (!app.window("main")) return;
  const shell::Size area = app.screen();
  if (welcome_guide_showing()) {
    const shell::Size guide = guide_window_size(area);
    const bool minimum = g_sent_minimum.change(guide);
    if (g_sent_size.change(guide) || minimum) pin_window_size(app, "main", guide);
    return;
  }
  const shell::Size minimum = normal_minimum_size(area);
  if (g_sent_minimum.change(minimum)) {
    (void)app.set_max_size("main", std::nullopt);
    (void)app.set_min_size("main", minimum);
  }
  if (const shell::Size size = default_window_size(area); g_sent_size.change(size)) (void)app.set_size("main", size);
}

void forget_main_window_fit() {
  g_sent_minimum.forget();
  g_sent_size.forget();
}

base::Status arm_main_web_view_recovery(shell::App& app) {
  // The headless shell's web views have no process that can end, so there is
  // no failure notice to register with; the window must exist all the same.
  if (!app.window("main")) return base::fail("window_not_found", "the main window does not exist");
  return base::ok();
}

void report_main_web_view_recovered(std::string_view action, const std::optional<std::string>& error) {
  platform::stage_log_write("main web view recovered",
                            fmt::format("action={} result={}", action,
                                        error ? result_text(base::fail("failed", *error)) : std::string("ok")));
}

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
