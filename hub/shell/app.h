#pragma once
// The running application of the headless webview shell: windows, the command
// bridge, events, custom protocols, the tray, the main-thread job queue and the
// event loop. Nothing is drawn, but every piece of state is real and can be
// read back, so tests drive the shell in-process.
//
// App is a cheap handle: copies share one application. Every call may be made
// from any thread. Callbacks (handlers, listeners, hooks) run on the main
// thread unless said otherwise, and never while a shell lock is held.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "hub/shell/command.h"
#include "hub/shell/resource_table.h"
#include "hub/shell/run_event.h"
#include "hub/shell/tray.h"
#include "hub/shell/uri_scheme.h"
#include "hub/shell/window.h"

namespace zuvo::hub::shell {

namespace detail {
struct AppState;
}

struct AppInfo {
  std::string identifier;  // reverse host name, e.g. "com.zuvo.hub"
  std::string product_name;
  std::string version;
  // The compiled-in front end is served at "http://<front_end_protocol>.localhost/".
  std::string front_end_protocol = "zuvo";
};

struct Event {
  std::string name;
  nlohmann::json payload;
  std::optional<std::string> target;  // a window label, or none for every window
};

using ListenerId = std::uint64_t;
using EventListener = std::function<void(const Event&)>;

class App {
 public:
  // ---- event loop and jobs
  // Runs the loop on the calling thread (from then on the main thread) until
  // exit: plugin setups and the setup step, then `ready`, then jobs and events
  // until an exit request goes through, then `exit`. Returns the exit code;
  // 1 when a setup step failed. Call once.
  int run(std::function<void(App&, RunEvent&)> on_run_event = {});
  // Queues `job` for the main thread. False (job dropped) once the loop has ended.
  bool run_on_main_thread(std::move_only_function<void()> job);
  // Asks the loop to exit with `code`; the run callback may prevent it.
  void exit(int code);
  // Ends the loop with code 0 and records that a relaunch was asked for;
  // relaunching is the caller's business after run() returns.
  void restart();
  bool restart_requested() const;
  bool is_main_thread() const;
  const AppInfo& info() const;

  // ---- windows. Errors: "window_not_found", "window_exists", "invalid_label".
  base::Status create_window(WindowConfig config);
  std::optional<WindowState> window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  base::Status show(std::string_view label);
  base::Status hide(std::string_view label);
  // Gives the window the focus; ignored for a hidden or non-focusable window.
  base::Status focus(std::string_view label);
  base::Status set_size(std::string_view label, Size size);  // kept within min/max
  // Size limits; none removes the limit. The size is brought within the new limits.
  base::Status set_min_size(std::string_view label, std::optional<Size> size);
  base::Status set_max_size(std::string_view label, std::optional<Size> size);
  // The work area, in logical pixels, of the screen the windows are on.
  Size screen() const;
  // The theme of every window, now and made later; none follows the system.
  void set_theme(std::optional<Theme> theme);
  std::optional<Theme> theme() const;
  base::Status set_position(std::string_view label, Position position);
  base::Status center(std::string_view label);
  base::Status set_title(std::string_view label, std::string title);
  base::Status set_window_flag(std::string_view label, WindowFlag flag, bool on);
  // Asks to close: the window-event listener hears `close_requested` and may keep it open.
  base::Status close(std::string_view label);
  // Removes the window at once. The last window going away asks the loop to
  // exit without a code.
  base::Status destroy(std::string_view label);
  // Loads another page: page listeners of the window are dropped, the
  // page-load hook hears started then finished.
  base::Status navigate(std::string_view label, std::string url);
  // The init scripts the window's page got, in order.
  std::vector<std::string> init_scripts(std::string_view label) const;

  // ---- the user's browser: hands `url` to it without waiting. Errors: the
  // opener's, or "unavailable" when the application was built without one.
  base::Status open_url(std::string_view url) const;

  // ---- resources a page refers to by id (its window's table). A page closes
  // one with "plugin:resources|close" {"rid": id}. The table goes with the
  // window; clearing it at a page's start is the page-load hook's business.
  // Errors: "window_not_found", "resource_not_found".
  base::Result<ResourceId> add_resource(std::string_view label, std::shared_ptr<void> resource);
  base::Status close_resource(std::string_view label, ResourceId id);
  void clear_resources(std::string_view label);
  std::size_t resource_count(std::string_view label) const;

  // ---- commands: a page of `window_label` calls `name`. The answer comes
  // when the handler answers; a call from an unknown window, or queued after
  // the loop ended, is rejected.
  std::future<CommandAnswer> invoke(std::string_view window_label, std::string name,
                                    nlohmann::json args = nlohmann::json::object());

  // ---- events: delivered to matching listeners on the emitting thread, and
  // recorded per window (the last 1000) for tests.
  base::Status emit(std::string name, nlohmann::json payload);
  base::Status emit_to(std::string_view label, std::string name, nlohmann::json payload);
  std::vector<Event> emitted(std::string_view label) const;
  // A native listener: hears every event.
  ListenerId listen(std::string name, EventListener listener);
  // A page's listener: hears events to its window or to every window; dropped
  // with the page. Errors: "window_not_found".
  base::Result<ListenerId> listen_window(std::string_view label, std::string name, EventListener listener);
  void unlisten(ListenerId id);

  // ---- custom protocols: fetch `request` as a page of `window_label` would.
  // Errors: "window_not_found", "unknown_scheme", "unavailable" (loop ended).
  std::future<base::Result<UriResponse>> fetch(std::string_view window_label, UriRequest request);

  // ---- tray. Errors: "tray_exists", "tray_not_found", "item_not_found", "item_disabled".
  base::Status create_tray(TrayIconConfig config);
  std::optional<TrayState> tray(std::string_view id) const;
  base::Status set_tray_menu(std::string_view id, Menu menu);
  base::Status set_tray_tooltip(std::string_view id, std::string tooltip);
  base::Status remove_tray(std::string_view id);
  // The user chose a menu item: a check item flips, the menu event handler hears it.
  base::Status click_tray_menu_item(std::string_view id, std::string_view item_id);
  base::Status click_tray_icon(TrayIconEvent event);

 private:
  friend class AppBuilder;
  friend struct detail::AppState;
  explicit App(std::shared_ptr<detail::AppState> state);
  std::shared_ptr<detail::AppState> state_;
};

}  // namespace zuvo::hub::shell
