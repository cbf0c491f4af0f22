#include "hub/shell/app.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "hub/shell/app_state.h"
#include "hub/shell/shell_log.h"

namespace zuvo::hub::shell {
namespace {

using detail::AppState;
using detail::ListenerRecord;
using detail::WindowRecord;
using nlohmann::json;

constexpr std::size_t kEmittedKept = 1000;

bool label_valid(std::string_view label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::unexpected<base::Error> no_window(std::string_view label) {
  return base::fail("window_not_found", fmt::format("no window '{}'", label));
}

std::unexpected<base::Error> no_tray(std::string_view id) {
  return base::fail("tray_not_found", fmt::format("no tray icon '{}'", id));
}

Size clamp_size(const WindowConfig& c, Size size) {
  if (c.min_width) size.width = std::max(size.width, *c.min_width);
  if (c.min_height) size.height = std::max(size.height, *c.min_height);
  if (c.max_width) size.width = std::min(size.width, *c.max_width);
  if (c.max_height) size.height = std::min(size.height, *c.max_height);
  return size;
}

Position centred(Size screen, Size size) {
  return {(screen.width - size.width) / 2, (screen.height - size.height) / 2};
}

WindowEvent window_event(std::string label, WindowEventKind kind) {
  WindowEvent ev;
  ev.label = std::move(label);
  ev.kind = kind;
  return ev;
}

// Moves the focus to `label` (empty: no window), noting the events. Under the lock.
void move_focus_locked(AppState& s, const std::string& label, std::vector<WindowEvent>& events) {
  if (s.focused == label) return;
  if (auto old = s.windows.find(s.focused); old != s.windows.end()) {
    old->second.state.focused = false;
    events.push_back(window_event(s.focused, WindowEventKind::focused));
  }
  s.focused = label;
  if (auto now = s.windows.find(label); now != s.windows.end()) {
    now->second.state.focused = true;
    auto ev = window_event(label, WindowEventKind::focused);
    ev.focused = true;
    events.push_back(std::move(ev));
  }
}

void post_window_events(AppState& s, std::vector<WindowEvent> events) {
  for (WindowEvent& ev : events) {
    s.queue->push([st = &s, ev = std::move(ev)]() mutable {
      if (!st->hooks.window_event) return;
      App app = st->handle();
      st->hooks.window_event(app, ev);
    });
  }
}

void post_page_load(AppState& s, std::string label, std::string url) {
  for (PageLoadEvent event : {PageLoadEvent::started, PageLoadEvent::finished}) {
    s.queue->push([st = &s, load = PageLoad{label, url, event}] {
      if (!st->hooks.page_load) return;
      App app = st->handle();
      st->hooks.page_load(app, load);
    });
  }
}

void handle_exit_request(AppState& s, std::optional<int> code) {
  if (s.exit_decided) return;
  RunEvent ev;
  ev.kind = RunEventKind::exit_requested;
  ev.code = code;
  if (s.hooks.run_event) {
    App app = s.handle();
    s.hooks.run_event(app, ev);
  }
  if (!ev.exit_prevented()) {
    s.exit_decided = true;
    s.exit_code = code.value_or(0);
  }
}

void post_exit_request(AppState& s, std::optional<int> code) {
  s.queue->push([st = &s, code] { handle_exit_request(*st, code); });
}

// A window's page as an address: a path names a file of the compiled-in front end.
std::string page_address(const AppInfo& info, const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  const std::string_view path = url.starts_with('/') ? std::string_view(url).substr(1) : std::string_view(url);
  return "http://" + info.front_end_protocol + ".localhost/" + std::string(path);
}

void dispatch_command(AppState& s, CommandCall call) {
  App app = s.handle();
  const std::string name = call.name;
  if (s.hooks.permission) {
    CallSource source{.command = name, .window_label = call.window_label, .page_url = {}};
    {
      std::lock_guard lock(s.mu);
      if (auto it = s.windows.find(call.window_label); it != s.windows.end()) {
        source.page_url = page_address(s.info, it->second.state.config.url);
      }
    }
    if (auto refusal = s.hooks.permission(source)) {
      call.responder.reject(json(*refusal));
      return;
    }
  }
  bool taken = false;
  // The text a call that nobody took fails with: a built-in family's command is
  // named without its family, an unknown family is named itself.
  std::string not_found = "Command " + name + " not found";
  if (name == "plugin:resources|close") {
    // The shell's own: a page lets go of one of its window's resources.
    const auto rid = call.args.is_object() ? call.args.find("rid") : call.args.end();
    if (rid == call.args.end() || !rid->is_number_unsigned() ||
        rid->get<std::uint64_t>() > std::numeric_limits<ResourceId>::max()) {
      call.responder.reject(json("invalid args `rid` for command `close`"));
      return;
    }
    auto closed = app.close_resource(call.window_label, static_cast<ResourceId>(rid->get<std::uint64_t>()));
    if (closed) {
      call.responder.resolve(nullptr);
    } else {
      call.responder.reject(json(closed.error().message));
    }
    return;
  }
  if (name.starts_with("plugin:")) {
    const auto bar = name.find('|');
    const std::string plugin = name.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    const std::string command = bar == std::string::npos ? std::string() : name.substr(bar + 1);
    not_found = "plugin " + plugin + " not found";
    for (Plugin& p : s.hooks.plugins) {
      if (p.name != plugin) continue;
      not_found = "Command " + command + " not found";
      if (p.on_command && bar != std::string::npos) taken = p.on_command(app, call);
      break;
    }
  } else if (s.hooks.command_handler) {
    taken = s.hooks.command_handler(app, call);
  }
  if (!taken && call.responder && !call.responder.answered()) {
    call.responder.reject(json(not_found));
  }
}

// Holds a fetch's promise; whatever happens, the future gets exactly one value.
struct FetchSlot {
  std::promise<base::Result<UriResponse>> promise;
  std::atomic<bool> set{false};
  void put(base::Result<UriResponse> result) {
    if (!set.exchange(true)) promise.set_value(std::move(result));
  }
  ~FetchSlot() { put(base::fail("unavailable", "the request was dropped")); }
};

MenuItem* find_clickable(std::vector<MenuItem>& items, std::string_view id, bool parents_enabled,
                         bool& enabled) {
  for (MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::submenu) {
      if (MenuItem* found = find_clickable(item.items, id, parents_enabled && item.enabled, enabled)) {
        return found;
      }
    } else if (item.kind != MenuItem::Kind::separator && item.id == id) {
      enabled = parents_enabled && item.enabled;
      return &item;
    }
  }
  return nullptr;
}

// Ends the loop: refuses jobs, tells `exit`, and lets go of every callback so
// that handles captured in them are released.
void finish_loop(AppState& s, bool exit_event) {
  s.queue->close();
  if (exit_event && s.hooks.run_event) {
    RunEvent ev;
    ev.kind = RunEventKind::exit;
    ev.code = s.exit_code;
    App app = s.handle();
    s.hooks.run_event(app, ev);
  }
  s.single_instance.reset();  // a relaunch may claim the name now
  std::vector<ListenerRecord> listeners;
  std::vector<detail::TrayRecord> trays;
  {
    std::lock_guard lock(s.mu);
    s.phase = AppState::Phase::ended;
    listeners.swap(s.listeners);
    for (auto& [id, tray] : s.trays) {
      trays.push_back({{}, std::move(tray.on_menu_event), std::move(tray.on_icon_event)});
    }
  }
  detail::Hooks dropped = std::move(s.hooks);
  s.hooks = {};
}

}  // namespace

App::App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

// ---- event loop and jobs ----------------------------------------------------

int App::run(std::function<void(App&, RunEvent&)> on_run_event) {
  AppState& s = *state_;
  {
    std::lock_guard lock(s.mu);
    if (s.phase != AppState::Phase::built) {
      log_shell_fault("App::run called twice");
      return 1;
    }
    s.phase = AppState::Phase::running;
  }
  s.main_thread = std::this_thread::get_id();
  s.hooks.run_event = std::move(on_run_event);
  App app = *this;

  base::Status setup = base::ok();
  for (Plugin& plugin : s.hooks.plugins) {
    if (plugin.setup && !(setup = plugin.setup(app))) break;
  }
  if (setup && s.hooks.setup) setup = s.hooks.setup(app);
  if (!setup) {
    log_shell_fault(fmt::format("setup failed: {} {}", setup.error().code, setup.error().message));
    s.exit_code = 1;
    finish_loop(s, /*exit_event=*/false);
    return 1;
  }

  RunEvent ready;
  ready.kind = RunEventKind::ready;
  if (s.hooks.run_event) s.hooks.run_event(app, ready);
  while (!s.exit_decided) {
    auto job = s.queue->pop();
    if (!job) break;
    (*job)();
  }
  finish_loop(s, /*exit_event=*/true);
  return s.exit_code;
}

bool App::run_on_main_thread(std::move_only_function<void()> job) {
  return state_->queue->push(std::move(job));
}

void App::exit(int code) { post_exit_request(*state_, code); }

void App::restart() {
  state_->queue->push([st = state_.get()] {
    if (st->exit_decided) return;
    {
      std::lock_guard lock(st->mu);
      st->restart_requested = true;
    }
    st->exit_decided = true;
    st->exit_code = 0;
  });
}

bool App::restart_requested() const {
  std::lock_guard lock(state_->mu);
  return state_->restart_requested;
}

bool App::is_main_thread() const { return state_->main_thread.load() == std::this_thread::get_id(); }

const AppInfo& App::info() const { return state_->info; }

// ---- windows ------------------------------------------------------------------

base::Status App::create_window(WindowConfig config) {
  AppState& s = *state_;
  if (!label_valid(config.label)) {
    return base::fail("invalid_label", fmt::format("bad window label '{}'", config.label));
  }
  std::vector<WindowEvent> events;
  const std::string label = config.label;
  const std::string url = config.url;
  {
    std::lock_guard lock(s.mu);
    if (s.windows.contains(label)) {
      return base::fail("window_exists", fmt::format("a window '{}' exists", label));
    }
    WindowRecord record;
    record.state.size = clamp_size(config, {config.width, config.height});
    if (config.x && config.y) {
      record.state.position = {*config.x, *config.y};
    } else if (config.center) {
      record.state.position = centred(s.screen, record.state.size);
    }
    record.state.config = std::move(config);
    if (s.theme_set) record.state.config.theme = s.theme;
    record.init_scripts = s.init_scripts;
    const WindowConfig& c = record.state.config;
    const bool takes_focus = c.visible && c.focus && c.focusable;
    s.windows.emplace(label, std::move(record));
    events.push_back(window_event(label, WindowEventKind::created));
    if (takes_focus) move_focus_locked(s, label, events);
  }
  post_window_events(s, std::move(events));
  post_page_load(s, label, url);
  return base::ok();
}

std::optional<WindowState> App::window(std::string_view label) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->windows.find(label);
  if (it == state_->windows.end()) return std::nullopt;
  return it->second.state;
}

std::vector<std::string> App::window_labels() const {
  std::lock_guard lock(state_->mu);
  std::vector<std::string> labels;
  for (const auto& [label, record] : state_->windows) labels.push_back(label);
  return labels;
}

namespace {

// Runs `change` on the window under the lock, then posts the events it noted.
template <class Change>
base::Status change_window(AppState& s, std::string_view label, Change change) {
  std::vector<WindowEvent> events;
  {
    std::lock_guard lock(s.mu);
    auto it = s.windows.find(label);
    if (it == s.windows.end()) return no_window(label);
    change(it->first, it->second.state, events);
  }
  post_window_events(s, std::move(events));
  return base::ok();
}

}  // namespace

base::Status App::show(std::string_view label) {
  return change_window(*state_, label, [](const std::string&, WindowState& w, auto&) {
    w.config.visible = true;
  });
}

base::Status App::hide(std::string_view label) {
  AppState& s = *state_;
  return change_window(s, label, [&s](const std::string& l, WindowState& w, auto& events) {
    w.config.visible = false;
    if (s.focused == l) move_focus_locked(s, "", events);
  });
}

base::Status App::focus(std::string_view label) {
  AppState& s = *state_;
  return change_window(s, label, [&s](const std::string& l, WindowState& w, auto& events) {
    if (w.config.visible && w.config.focusable && !w.minimized) move_focus_locked(s, l, events);
  });
}

base::Status App::set_size(std::string_view label, Size size) {
  return change_window(*state_, label, [size](const std::string& l, WindowState& w, auto& events) {
    const Size next = clamp_size(w.config, size);
    if (next == w.size) return;
    w.size = next;
    auto ev = window_event(l, WindowEventKind::resized);
    ev.size = next;
    events.push_back(std::move(ev));
  });
}

namespace {

// Changes one limit of `c` and keeps the size within the limits.
void limit_window(const std::string& label, WindowState& w, std::vector<WindowEvent>& events,
                  std::optional<double> WindowConfig::*width, std::optional<double> WindowConfig::*height,
                  std::optional<Size> size) {
  w.config.*width = size ? std::optional<double>(size->width) : std::nullopt;
  w.config.*height = size ? std::optional<double>(size->height) : std::nullopt;
  const Size next = clamp_size(w.config, w.size);
  if (next == w.size) return;
  w.size = next;
  auto ev = window_event(label, WindowEventKind::resized);
  ev.size = next;
  events.push_back(std::move(ev));
}

}  // namespace

base::Status App::set_min_size(std::string_view label, std::optional<Size> size) {
  return change_window(*state_, label, [size](const std::string& l, WindowState& w, auto& events) {
    limit_window(l, w, events, &WindowConfig::min_width, &WindowConfig::min_height, size);
  });
}

base::Status App::set_max_size(std::string_view label, std::optional<Size> size) {
  return change_window(*state_, label, [size](const std::string& l, WindowState& w, auto& events) {
    limit_window(l, w, events, &WindowConfig::max_width, &WindowConfig::max_height, size);
  });
}

Size App::screen() const { return state_->screen; }

void App::set_theme(std::optional<Theme> theme) {
  std::lock_guard lock(state_->mu);
  state_->theme = theme;
  state_->theme_set = true;
  for (auto& [label, record] : state_->windows) record.state.config.theme = theme;
}

std::optional<Theme> App::theme() const {
  std::lock_guard lock(state_->mu);
  return state_->theme;
}

base::Status App::set_position(std::string_view label, Position position) {
  return change_window(*state_, label, [position](const std::string& l, WindowState& w, auto& events) {
    if (position == w.position) return;
    w.position = position;
    auto ev = window_event(l, WindowEventKind::moved);
    ev.position = position;
    events.push_back(std::move(ev));
  });
}

base::Status App::center(std::string_view label) {
  const Size screen = state_->screen;
  return change_window(*state_, label, [screen](const std::string& l, WindowState& w, auto& events) {
    const Position position = centred(screen, w.size);
    if (position == w.position) return;
    w.position = position;
    auto ev = window_event(l, WindowEventKind::moved);
    ev.position = position;
    events.push_back(std::move(ev));
  });
}

base::Status App::set_title(std::string_view label, std::string title) {
  return change_window(*state_, label, [&title](const std::string&, WindowState& w, auto&) {
    w.config.title = std::move(title);
  });
}

base::Status App::set_window_flag(std::string_view label, WindowFlag flag, bool on) {
  AppState& s = *state_;
  return change_window(s, label, [&s, flag, on](const std::string& l, WindowState& w, auto& events) {
    WindowConfig& c = w.config;
    switch (flag) {
      case WindowFlag::always_on_top: c.always_on_top = on; break;
      case WindowFlag::always_on_bottom: c.always_on_bottom = on; break;
      case WindowFlag::skip_taskbar: c.skip_taskbar = on; break;
      case WindowFlag::decorations: c.decorations = on; break;
      case WindowFlag::resizable: c.resizable = on; break;
      case WindowFlag::maximizable: c.maximizable = on; break;
      case WindowFlag::minimizable: c.minimizable = on; break;
      case WindowFlag::closable: c.closable = on; break;
      case WindowFlag::maximized: c.maximized = on; break;
      case WindowFlag::minimized: w.minimized = on; break;
      case WindowFlag::fullscreen: c.fullscreen = on; break;
      case WindowFlag::shadow: c.shadow = on; break;
      case WindowFlag::content_protected: c.content_protected = on; break;
      case WindowFlag::focusable: c.focusable = on; break;
      case WindowFlag::ignore_cursor_events: w.ignore_cursor_events = on; break;
    }
    const bool loses_focus = (flag == WindowFlag::focusable && !on) || (flag == WindowFlag::minimized && on);
    if (loses_focus && s.focused == l) move_focus_locked(s, "", events);
  });
}

base::Status App::close(std::string_view label) {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->windows.contains(label)) return no_window(label);
  }
  state_->queue->push([st = state_.get(), label = std::string(label)] {
    {
      std::lock_guard lock(st->mu);
      if (!st->windows.contains(label)) return;
    }
    auto ev = window_event(label, WindowEventKind::close_requested);
    App app = st->handle();
    if (st->hooks.window_event) st->hooks.window_event(app, ev);
    if (!ev.close_prevented()) (void)app.destroy(label);
  });
  return base::ok();
}

base::Status App::destroy(std::string_view label) {
  AppState& s = *state_;
  std::vector<ListenerRecord> dropped;
  // Released after the lock: a resource's destructor may call into the shell.
  std::shared_ptr<ResourceTable> resources;
  bool last = false;
  {
    std::lock_guard lock(s.mu);
    auto it = s.windows.find(label);
    if (it == s.windows.end()) return no_window(label);
    resources = std::move(it->second.resources);
    if (s.focused == label) s.focused.clear();
    auto keep = std::stable_partition(s.listeners.begin(), s.listeners.end(),
                                      [&](const ListenerRecord& l) { return l.window != label; });
    std::move(keep, s.listeners.end(), std::back_inserter(dropped));
    s.listeners.erase(keep, s.listeners.end());
    s.windows.erase(it);
    last = s.windows.empty();
  }
  post_window_events(s, {window_event(std::string(label), WindowEventKind::destroyed)});
  if (last) post_exit_request(s, std::nullopt);
  return base::ok();
}

base::Status App::navigate(std::string_view label, std::string url) {
  AppState& s = *state_;
  std::vector<ListenerRecord> dropped;
  {
    std::lock_guard lock(s.mu);
    auto it = s.windows.find(label);
    if (it == s.windows.end()) return no_window(label);
    it->second.state.config.url = url;
    it->second.init_scripts = s.init_scripts;
    // The old page's listeners go with it.
    auto keep = std::stable_partition(s.listeners.begin(), s.listeners.end(),
                                      [&](const ListenerRecord& l) { return l.window != label; });
    std::move(keep, s.listeners.end(), std::back_inserter(dropped));
    s.listeners.erase(keep, s.listeners.end());
  }
  post_page_load(s, std::string(label), std::move(url));
  return base::ok();
}

std::vector<std::string> App::init_scripts(std::string_view label) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->windows.find(label);
  return it == state_->windows.end() ? std::vector<std::string>{} : it->second.init_scripts;
}

base::Status App::open_url(std::string_view url) const {
  if (!state_->url_opener) return base::fail("unavailable", "no browser can be opened");
  return state_->url_opener->open_url(url);
}

// ---- resources ----------------------------------------------------------------

namespace {

std::shared_ptr<ResourceTable> resource_table(AppState& s, std::string_view label) {
  std::lock_guard lock(s.mu);
  auto it = s.windows.find(label);
  return it == s.windows.end() ? nullptr : it->second.resources;
}

}  // namespace

base::Result<ResourceId> App::add_resource(std::string_view label, std::shared_ptr<void> resource) {
  auto table = resource_table(*state_, label);
  if (!table) return no_window(label);
  return table->add(std::move(resource));
}

base::Status App::close_resource(std::string_view label, ResourceId id) {
  auto table = resource_table(*state_, label);
  if (!table) return no_window(label);
  if (!table->close(id)) return base::fail("resource_not_found", fmt::format("no resource {} is open", id));
  return base::ok();
}

void App::clear_resources(std::string_view label) {
  if (auto table = resource_table(*state_, label)) table->clear();
}

std::size_t App::resource_count(std::string_view label) const {
  auto table = resource_table(*state_, label);
  return table ? table->size() : 0;
}

// ---- commands -----------------------------------------------------------------

std::future<CommandAnswer> App::invoke(std::string_view window_label, std::string name, json args) {
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  Responder responder(name, [promise](CommandAnswer answer) { promise->set_value(std::move(answer)); });
  bool known = false;
  {
    std::lock_guard lock(state_->mu);
    known = state_->windows.contains(window_label);
  }
  if (!known) {
    responder.reject(json(fmt::format("window {} not found", window_label)));
    return future;
  }
  if (!args.is_object()) {
    responder.reject(json(fmt::format("invalid args for command {}: not an object", name)));
    return future;
  }
  CommandCall call{std::move(name), std::move(args), std::string(window_label), std::move(responder)};
  // Refused after the loop ended: the dropped responder answers the page.
  state_->queue->push([st = state_.get(), call = std::move(call)]() mutable {
    dispatch_command(*st, std::move(call));
  });
  return future;
}

// ---- events -------------------------------------------------------------------

namespace {

void record(WindowRecord& window, const Event& event) {
  window.emitted.push_back(event);
  if (window.emitted.size() > kEmittedKept) window.emitted.pop_front();
}

}  // namespace

base::Status App::emit(std::string name, json payload) {
  const Event event{std::move(name), std::move(payload), std::nullopt};
  std::vector<EventListener> targets;
  {
    std::lock_guard lock(state_->mu);
    for (auto& [label, window] : state_->windows) record(window, event);
    for (const ListenerRecord& l : state_->listeners) {
      if (l.event == event.name) targets.push_back(l.fn);
    }
  }
  for (const EventListener& fn : targets) fn(event);
  return base::ok();
}

base::Status App::emit_to(std::string_view label, std::string name, json payload) {
  const Event event{std::move(name), std::move(payload), std::string(label)};
  std::vector<EventListener> targets;
  {
    std::lock_guard lock(state_->mu);
    auto it = state_->windows.find(label);
    if (it == state_->windows.end()) return no_window(label);
    record(it->second, event);
    for (const ListenerRecord& l : state_->listeners) {
      if (l.event == event.name && (!l.window || *l.window == label)) targets.push_back(l.fn);
    }
  }
  for (const EventListener& fn : targets) fn(event);
  return base::ok();
}

std::vector<Event> App::emitted(std::string_view label) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->windows.find(label);
  if (it == state_->windows.end()) return {};
  return {it->second.emitted.begin(), it->second.emitted.end()};
}

ListenerId App::listen(std::string name, EventListener listener) {
  std::lock_guard lock(state_->mu);
  if (state_->phase == AppState::Phase::ended) return 0;
  const ListenerId id = state_->next_listener++;
  state_->listeners.push_back({id, std::move(name), std::nullopt, std::move(listener)});
  return id;
}

base::Result<ListenerId> App::listen_window(std::string_view label, std::string name, EventListener listener) {
  std::lock_guard lock(state_->mu);
  if (!state_->windows.contains(label)) return no_window(label);
  if (state_->phase == AppState::Phase::ended) return base::fail("unavailable", "the application has ended");
  const ListenerId id = state_->next_listener++;
  state_->listeners.push_back({id, std::move(name), std::string(label), std::move(listener)});
  return id;
}

void App::unlisten(ListenerId id) {
  EventListener dropped;
  std::lock_guard lock(state_->mu);
  auto& ls = state_->listeners;
  auto it = std::find_if(ls.begin(), ls.end(), [id](const ListenerRecord& l) { return l.id == id; });
  if (it != ls.end()) {
    dropped = std::move(it->fn);
    ls.erase(it);
  }
}

// ---- custom protocols -----------------------------------------------------------

std::future<base::Result<UriResponse>> App::fetch(std::string_view window_label, UriRequest request) {
  auto slot = std::make_shared<FetchSlot>();
  auto future = slot->promise.get_future();
  {
    std::lock_guard lock(state_->mu);
    if (!state_->windows.contains(window_label)) {
      slot->put(no_window(window_label));
      return future;
    }
  }
  state_->queue->push([st = state_.get(), slot, label = std::string(window_label),
                       request = std::move(request)]() mutable {
    const std::string scheme = uri_scheme_of(request.url);
    auto it = st->hooks.schemes.find(scheme);
    if (it == st->hooks.schemes.end()) {
      slot->put(base::fail("unknown_scheme", fmt::format("no handler for '{}'", scheme)));
      return;
    }
    UriResponder responder([slot](UriResponse response) { slot->put(std::move(response)); });
    App app = st->handle();
    it->second(app, label, std::move(request), std::move(responder));
  });
  return future;
}

// ---- tray -------------------------------------------------------------------------

base::Status App::create_tray(TrayIconConfig config) {
  std::lock_guard lock(state_->mu);
  if (state_->trays.contains(config.id)) {
    return base::fail("tray_exists", fmt::format("a tray icon '{}' exists", config.id));
  }
  detail::TrayRecord record;
  record.state = {config.id, std::move(config.tooltip), std::move(config.icon), std::move(config.menu),
                  config.menu_on_left_click, false};
  record.on_menu_event = std::move(config.on_menu_event);
  record.on_icon_event = std::move(config.on_icon_event);
  state_->trays.emplace(config.id, std::move(record));
  return base::ok();
}

std::optional<TrayState> App::tray(std::string_view id) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->trays.find(id);
  if (it == state_->trays.end()) return std::nullopt;
  return it->second.state;
}

base::Status App::set_tray_menu(std::string_view id, Menu menu) {
  Menu old;
  std::lock_guard lock(state_->mu);
  auto it = state_->trays.find(id);
  if (it == state_->trays.end()) return no_tray(id);
  old = std::exchange(it->second.state.menu, std::move(menu));
  it->second.state.menu_open = false;
  return base::ok();
}

base::Status App::set_tray_tooltip(std::string_view id, std::string tooltip) {
  std::lock_guard lock(state_->mu);
  auto it = state_->trays.find(id);
  if (it == state_->trays.end()) return no_tray(id);
  it->second.state.tooltip = std::move(tooltip);
  return base::ok();
}

base::Status App::remove_tray(std::string_view id) {
  detail::TrayRecord removed;
  std::lock_guard lock(state_->mu);
  auto it = state_->trays.find(id);
  if (it == state_->trays.end()) return no_tray(id);
  removed = std::move(it->second);
  state_->trays.erase(it);
  return base::ok();
}

base::Status App::click_tray_menu_item(std::string_view id, std::string_view item_id) {
  {
    std::lock_guard lock(state_->mu);
    auto it = state_->trays.find(id);
    if (it == state_->trays.end()) return no_tray(id);
    bool enabled = false;
    MenuItem* item = find_clickable(it->second.state.menu.items, item_id, true, enabled);
    if (item == nullptr) return base::fail("item_not_found", fmt::format("no menu item '{}'", item_id));
    if (!enabled) return base::fail("item_disabled", fmt::format("menu item '{}' is disabled", item_id));
    if (item->kind == MenuItem::Kind::check) item->checked = !item->checked;
    it->second.state.menu_open = false;
  }
  state_->queue->push([st = state_.get(), event = MenuEvent{std::string(id), std::string(item_id)}] {
    std::function<void(App&, const MenuEvent&)> handler;
    {
      std::lock_guard lock(st->mu);
      auto it = st->trays.find(event.tray_id);
      if (it == st->trays.end()) return;
      handler = it->second.on_menu_event;
    }
    if (!handler) return;
    App app = st->handle();
    handler(app, event);
  });
  return base::ok();
}

base::Status App::click_tray_icon(TrayIconEvent event) {
  {
    std::lock_guard lock(state_->mu);
    auto it = state_->trays.find(event.tray_id);
    if (it == state_->trays.end()) return no_tray(event.tray_id);
    TrayState& tray = it->second.state;
    if (event.kind == TrayIconEvent::Kind::click &&
        (event.button == MouseButton::right || (event.button == MouseButton::left && tray.menu_on_left_click))) {
      tray.menu_open = true;
    }
  }
  state_->queue->push([st = state_.get(), event = std::move(event)] {
    std::function<void(App&, const TrayIconEvent&)> handler;
    {
      std::lock_guard lock(st->mu);
      auto it = st->trays.find(event.tray_id);
      if (it == st->trays.end()) return;
      handler = it->second.on_icon_event;
    }
    if (!handler) return;
    App app = st->handle();
    handler(app, event);
  });
  return base::ok();
}

}  // namespace zuvo::hub::shell
