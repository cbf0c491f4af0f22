#pragma once
// Private to the shell: what an App handle points at.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hub/shell/app.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/main_thread_queue.h"
#include "hub/shell/resource_table.h"
#include "hub/shell/single_instance.h"

namespace zuvo::hub::shell::detail {

struct WindowRecord {
  WindowState state;
  std::vector<std::string> init_scripts;
  std::deque<Event> emitted;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
};

struct ListenerRecord {
  ListenerId id = 0;
  std::string event;
  std::optional<std::string> window;  // none: a native listener
  EventListener fn;
};

struct TrayRecord {
  TrayState state;
  std::function<void(App&, const MenuEvent&)> on_menu_event;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
};

// Set by the builder, then read on the main thread only; dropped when the loop ends.
struct Hooks {
  std::vector<Plugin> plugins;
  std::map<std::string, UriSchemeHandler, std::less<>> schemes;
  std::function<void(App&, const PageLoad&)> page_load;
  std::function<base::Status(App&)> setup;
  CommandHandler command_handler;
  CommandPermission permission;
  std::function<void(App&, WindowEvent&)> window_event;
  SecondLaunchHandler second_launch;
  std::function<void(App&, RunEvent&)> run_event;
};

struct AppState : std::enable_shared_from_this<AppState> {
  enum class Phase { built, running, ended };

  // Fixed at build.
  AppInfo info;
  Size screen;
  std::shared_ptr<os::UrlOpener> url_opener;  // thread-safe itself
  std::vector<std::string> init_scripts;

  Hooks hooks;
  std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
  std::atomic<std::thread::id> main_thread{};

  // Main thread only.
  bool exit_decided = false;
  int exit_code = 0;

  mutable std::mutex mu;  // guards everything below
  Phase phase = Phase::built;
  bool restart_requested = false;
  std::map<std::string, WindowRecord, std::less<>> windows;
  std::string focused;  // label of the focused window, or empty
  std::vector<ListenerRecord> listeners;
  ListenerId next_listener = 1;
  std::map<std::string, TrayRecord, std::less<>> trays;
  std::optional<Theme> theme;  // set by set_theme; none until then (a window's own config stands)
  bool theme_set = false;

  std::unique_ptr<SingleInstanceListener> single_instance;

  App handle() { return App(shared_from_this()); }
};

}  // namespace zuvo::hub::shell::detail
