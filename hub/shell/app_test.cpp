#include "hub/shell/app.h"

#include <csignal>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "hub/shell/app_builder.h"
#include "hub/shell/exit_signals.h"
#include "hub/shell/shell_test_support.h"

namespace zuvo::hub::shell {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct SeenWindowEvent {
  std::string label;
  WindowEventKind kind;
  bool focused;
  Position position;
  Size size;
  friend bool operator==(const SeenWindowEvent&, const SeenWindowEvent&) = default;
};

std::string event_names(const std::vector<Event>& events) {
  std::string names;
  for (const Event& e : events) names += e.name + ";";
  return names;
}

TEST(WindowConfigTest, ShellDefaults) {
  const WindowConfig c;
  EXPECT_EQ(c.label, "main");
  EXPECT_EQ(c.url, "index.html");
  EXPECT_EQ(c.width, 800);
  EXPECT_EQ(c.height, 600);
  EXPECT_TRUE(c.create && c.visible && c.focus && c.focusable && c.decorations && c.resizable &&
              c.maximizable && c.minimizable && c.closable && c.shadow && c.drag_drop_enabled);
  EXPECT_FALSE(c.transparent || c.always_on_top || c.always_on_bottom || c.skip_taskbar || c.center ||
               c.maximized || c.fullscreen || c.content_protected || c.incognito ||
               c.zoom_hotkeys_enabled || c.use_https_scheme);
  EXPECT_FALSE(c.min_width || c.x || c.theme || c.devtools || c.window_effect);
}

class AppTest : public ::testing::Test {
 protected:
  // Records window events and run events as the loop delivers them.
  AppBuilder builder(std::vector<WindowConfig> windows = {}) {
    AppBuilder b(test_config(std::move(windows)));
    b.on_window_event([this](App&, WindowEvent& ev) {
      window_events_.add({ev.label, ev.kind, ev.focused, ev.position, ev.size});
      if (ev.kind == WindowEventKind::close_requested && keep_open_ == ev.label) ev.prevent_close();
    });
    return b;
  }
  void start(AppBuilder b) {
    auto app = b.build();
    ASSERT_TRUE(app) << app.error().message;
    app_.emplace(*app);
    loop_.emplace(*app, [this](App&, RunEvent& ev) {
      run_events_.add({ev.kind, ev.code});
      if (ev.kind == RunEventKind::exit_requested && prevent_exits_ > 0) {
        --prevent_exits_;
        ev.prevent_exit();
      }
    });
  }
  std::vector<SeenWindowEvent> take_window_events() {
    // Twice: a close request posts its destroy from the loop itself.
    loop_->drain();
    loop_->drain();
    auto all = window_events_.values();
    std::vector<SeenWindowEvent> fresh(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return fresh;
  }

  Recorder<SeenWindowEvent> window_events_;
  Recorder<std::pair<RunEventKind, std::optional<int>>> run_events_;
  std::string keep_open_;
  std::atomic<int> prevent_exits_{0};
  std::size_t seen_ = 0;
  std::optional<App> app_;
  std::optional<LoopThread> loop_;
};

TEST_F(AppTest, ConfiguredWindowsAreCreatedFromTheirRecord) {
  WindowConfig main;
  main.width = 1180;
  main.height = 760;
  main.min_width = 760;
  main.min_height = 520;
  main.visible = false;
  main.decorations = false;
  main.transparent = true;
  main.window_effect = "mica";
  WindowConfig later = window_named("later");
  later.create = false;
  start(builder({main, later}));

  EXPECT_EQ(app_->window_labels(), std::vector<std::string>{"main"});
  auto w = app_->window("main");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size, (Size{1180, 760}));
  EXPECT_FALSE(w->config.visible);
  EXPECT_FALSE(w->focused) << "a hidden window does not take the focus";
  EXPECT_TRUE(w->config.transparent);
  EXPECT_EQ(w->config.window_effect, "mica");
  EXPECT_EQ(take_window_events(),
            (std::vector<SeenWindowEvent>{{"main", WindowEventKind::created, false, {}, {}}}));

  // Sizes stay within the record's limits.
  ASSERT_TRUE(app_->set_size("main", {100, 100}));
  EXPECT_EQ(app_->window("main")->size, (Size{760, 520}));
  EXPECT_EQ(take_window_events(),
            (std::vector<SeenWindowEvent>{{"main", WindowEventKind::resized, false, {}, {760, 520}}}));
}

TEST_F(AppTest, WindowStateChangesAndTheirEvents) {
  start(builder());
  ASSERT_TRUE(app_->create_window(window_named("main")));
  WindowConfig lane = window_named("lane-meetings-pill");
  lane.width = 300;
  lane.height = 60;
  lane.center = true;
  lane.focus = false;
  ASSERT_TRUE(app_->create_window(lane));
  EXPECT_EQ(app_->create_window(window_named("main")).error().code, "window_exists");
  EXPECT_EQ(app_->create_window(window_named("bad label")).error().code, "invalid_label");
  EXPECT_EQ(app_->window("lane-meetings-pill")->position, (Position{810, 510}));
  EXPECT_EQ(take_window_events(), (std::vector<SeenWindowEvent>{
                                      {"main", WindowEventKind::created, false, {}, {}},
                                      {"main", WindowEventKind::focused, true, {}, {}},
                                      {"lane-meetings-pill", WindowEventKind::created, false, {}, {}},
                                  }));

  ASSERT_TRUE(app_->set_position("main", {10, 20}));
  ASSERT_TRUE(app_->set_position("main", {10, 20}));  // no change, no event
  ASSERT_TRUE(app_->focus("lane-meetings-pill"));
  ASSERT_TRUE(app_->hide("lane-meetings-pill"));
  ASSERT_TRUE(app_->focus("lane-meetings-pill"));  // hidden: ignored
  EXPECT_EQ(take_window_events(), (std::vector<SeenWindowEvent>{
                                      {"main", WindowEventKind::moved, false, {10, 20}, {}},
                                      {"main", WindowEventKind::focused, false, {}, {}},
                                      {"lane-meetings-pill", WindowEventKind::focused, true, {}, {}},
                                      {"lane-meetings-pill", WindowEventKind::focused, false, {}, {}},
                                  }));
  auto state = app_->window("lane-meetings-pill");
  EXPECT_FALSE(state->config.visible);
  EXPECT_FALSE(state->focused);

  ASSERT_TRUE(app_->set_window_flag("lane-meetings-pill", WindowFlag::ignore_cursor_events, true));
  ASSERT_TRUE(app_->set_window_flag("lane-meetings-pill", WindowFlag::always_on_top, true));
  ASSERT_TRUE(app_->set_title("main", "Zuvo"));
  state = app_->window("lane-meetings-pill");
  EXPECT_TRUE(state->ignore_cursor_events);
  EXPECT_TRUE(state->config.always_on_top);
  EXPECT_EQ(app_->window("main")->config.title, "Zuvo");
  EXPECT_EQ(app_->show("nope").error().code, "window_not_found");
}

TEST_F(AppTest, CloseCanBePreventedAndTheLastWindowGoneAsksExitWithoutCode) {
  keep_open_ = "main";
  start(builder({window_named("main")}));
  take_window_events();

  ASSERT_TRUE(app_->close("main"));
  EXPECT_EQ(take_window_events(),
            (std::vector<SeenWindowEvent>{{"main", WindowEventKind::close_requested, false, {}, {}}}));
  EXPECT_TRUE(app_->window("main"));

  keep_open_.clear();
  prevent_exits_ = 1;  // the hub stays in the tray once
  ASSERT_TRUE(app_->close("main"));
  EXPECT_EQ(take_window_events(), (std::vector<SeenWindowEvent>{
                                      {"main", WindowEventKind::close_requested, false, {}, {}},
                                      {"main", WindowEventKind::destroyed, false, {}, {}},
                                  }));
  EXPECT_FALSE(app_->window("main"));
  ASSERT_TRUE(run_events_.wait_for_count(2));
  EXPECT_EQ(run_events_.values()[1], (std::pair<RunEventKind, std::optional<int>>{RunEventKind::exit_requested, std::nullopt}));

  // Still running without windows; the next last window going away ends it.
  ASSERT_TRUE(app_->create_window(window_named("again")));
  ASSERT_TRUE(app_->destroy("again"));
  EXPECT_EQ(loop_->wait_exit(), 0);
  auto runs = run_events_.values();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2].first, RunEventKind::exit_requested);
  EXPECT_EQ(runs[3], (std::pair<RunEventKind, std::optional<int>>{RunEventKind::exit, 0}));
}

TEST_F(AppTest, ExitWithCodeCanBePreventedAndEndsTheLoopWithItsCode) {
  prevent_exits_ = 1;
  start(builder());
  app_->exit(3);
  loop_->drain();
  app_->exit(4);
  EXPECT_EQ(loop_->wait_exit(), 4);
  using RE = std::pair<RunEventKind, std::optional<int>>;
  EXPECT_EQ(run_events_.values(), (std::vector<RE>{{RunEventKind::ready, std::nullopt},
                                                   {RunEventKind::exit_requested, 3},
                                                   {RunEventKind::exit_requested, 4},
                                                   {RunEventKind::exit, 4}}));
  EXPECT_FALSE(app_->restart_requested());
}

TEST_F(AppTest, JobsRunInOrderOnTheMainThreadAndAreRefusedAfterTheLoopEnded) {
  start(builder());
  Recorder<int> order;
  Recorder<bool> on_main;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(app_->run_on_main_thread([&, i] {
      order.add(i);
      on_main.add(app_->is_main_thread());
    }));
  }
  loop_->drain();
  EXPECT_EQ(order.values(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(on_main.values(), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(app_->is_main_thread());

  app_->restart();
  EXPECT_EQ(loop_->wait_exit(), 0);
  EXPECT_TRUE(app_->restart_requested());
  auto held = std::make_shared<int>(0);
  EXPECT_FALSE(app_->run_on_main_thread([held] { FAIL() << "ran after the loop ended"; }));
  EXPECT_EQ(held.use_count(), 1) << "a refused job is dropped";
}

TEST_F(AppTest, SetupRunsPluginsThenTheSetupStepBeforeReady) {
  Recorder<std::string> order;
  AppBuilder b = builder();
  b.plugin({"first", {}, [&](App&) {
              order.add("plugin first");
              return base::ok();
            }, {}});
  b.setup([&](App& app) {
    order.add("setup");
    EXPECT_TRUE(app.is_main_thread());
    return base::ok();
  });
  auto app = b.build();
  ASSERT_TRUE(app);
  LoopThread loop(*app, [&](App&, RunEvent& ev) {
    if (ev.kind == RunEventKind::ready) order.add("ready");
  });
  loop.drain();
  EXPECT_EQ(order.values(), (std::vector<std::string>{"plugin first", "setup", "ready"}));
}

TEST_F(AppTest, FailedSetupEndsTheLoopWithOneAndNoReady) {
  AppBuilder b = builder();
  b.setup([](App&) -> base::Status { return base::fail("storage", "cannot open"); });
  auto app = b.build();
  ASSERT_TRUE(app);
  bool ready = false;
  EXPECT_EQ(app->run([&](App&, RunEvent& ev) { ready |= ev.kind == RunEventKind::ready; }), 1);
  EXPECT_FALSE(ready);
}

TEST_F(AppTest, EventsReachOneWindowOrAll) {
  start(builder({window_named("main"), window_named("lane-a")}));
  Recorder<std::string> native;
  Recorder<std::string> page_a;
  app_->listen("meetings://library", [&](const Event& e) { native.add(e.target.value_or("*")); });
  auto page = app_->listen_window("lane-a", "meetings://library", [&](const Event& e) {
    page_a.add(e.payload.dump());
  });
  ASSERT_TRUE(page);
  EXPECT_EQ(app_->listen_window("nope", "x", [](const Event&) {}).error().code, "window_not_found");

  ASSERT_TRUE(app_->emit("meetings://library", json{{"n", 1}}));
  ASSERT_TRUE(app_->emit_to("main", "meetings://library", json{{"n", 2}}));
  ASSERT_TRUE(app_->emit_to("lane-a", "meetings://library", json{{"n", 3}}));
  ASSERT_TRUE(app_->emit("shell://look", json(nullptr)));
  EXPECT_EQ(app_->emit_to("nope", "x", json(nullptr)).error().code, "window_not_found");

  EXPECT_EQ(event_names(app_->emitted("main")), "meetings://library;meetings://library;shell://look;");
  EXPECT_EQ(event_names(app_->emitted("lane-a")), "meetings://library;meetings://library;shell://look;");
  EXPECT_EQ(app_->emitted("main")[1].payload, json({{"n", 2}}));
  EXPECT_EQ(app_->emitted("lane-a")[1].payload, json({{"n", 3}}));
  EXPECT_EQ(native.values(), (std::vector<std::string>{"*", "main", "lane-a"}));
  EXPECT_EQ(page_a.values(), (std::vector<std::string>{R"({"n":1})", R"({"n":3})"}));

  // A new page starts without the old page's listeners.
  ASSERT_TRUE(app_->navigate("lane-a", "index.html?laneWindow=lane-a"));
  ASSERT_TRUE(app_->emit("meetings://library", json{{"n", 4}}));
  EXPECT_EQ(page_a.values().size(), 2u);
  EXPECT_EQ(app_->window("lane-a")->config.url, "index.html?laneWindow=lane-a");
}

TEST_F(AppTest, PageLoadsAndInitScriptsInOrder) {
  Recorder<std::string> loads;
  AppBuilder b = builder();
  b.plugin({"zuvo-display-language", {"window.lang='en'"}, {}, {}});
  b.init_script("window.app=1");
  b.plugin({"zuvo-page-errors", {"window.errors=[]"}, {}, {}});
  b.on_page_load([&](App&, const PageLoad& load) {
    loads.add(load.label + " " + (load.event == PageLoadEvent::started ? "started " : "finished ") + load.url);
  });
  start(std::move(b));
  ASSERT_TRUE(app_->create_window(window_named("main")));
  ASSERT_TRUE(app_->navigate("main", "index.html#settings"));
  loop_->drain();
  EXPECT_EQ(loads.values(), (std::vector<std::string>{
                                "main started index.html", "main finished index.html",
                                "main started index.html#settings", "main finished index.html#settings"}));
  EXPECT_EQ(app_->init_scripts("main"),
            (std::vector<std::string>{"window.lang='en'", "window.app=1", "window.errors=[]"}));
}

// Counts the live resources of one kind; each one releases itself once.
struct Held {
  explicit Held(std::atomic<int>& live) : live(live) { ++live; }
  ~Held() { --live; }
  std::atomic<int>& live;
};

TEST_F(AppTest, PagesCloseTheirOwnResourcesAndTheWindowReleasesTheRest) {
  start(builder({window_named("main"), window_named("other")}));
  std::atomic<int> live{0};
  auto a = app_->add_resource("main", std::make_shared<Held>(live));
  auto b = app_->add_resource("main", std::make_shared<Held>(live));
  auto c = app_->add_resource("other", std::make_shared<Held>(live));
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(live, 3);
  EXPECT_EQ(app_->add_resource("nowhere", nullptr).error().code, "window_not_found");

  // A page closes by id, only in its own window's table (ids count per window).
  EXPECT_EQ(app_->invoke("other", "plugin:resources|close", json{{"rid", *b}}).get(),
            (CommandAnswer{false, json("no resource " + std::to_string(*b) + " is open")}));
  EXPECT_EQ(app_->invoke("main", "plugin:resources|close", json{{"rid", *a}}).get(), (CommandAnswer{true, nullptr}));
  EXPECT_EQ(live, 2);
  EXPECT_EQ(app_->close_resource("main", *a).error().code, "resource_not_found");
  EXPECT_FALSE(app_->invoke("main", "plugin:resources|close", json{{"rid", -1}}).get().ok);

  app_->clear_resources("main");
  EXPECT_EQ(app_->resource_count("main"), 0u);
  EXPECT_EQ(live, 1);
  ASSERT_TRUE(app_->destroy("other"));
  EXPECT_EQ(live, 0);
}

TEST_F(AppTest, SizeLimitsPinAWindowAndTheThemeReachesEveryWindow) {
  start(builder({window_named("main")}));
  EXPECT_EQ(app_->screen(), (Size{1920, 1080}));
  // Pinning: no largest size, smallest, size, largest.
  ASSERT_TRUE(app_->set_max_size("main", std::nullopt));
  ASSERT_TRUE(app_->set_min_size("main", Size{940, 600}));
  ASSERT_TRUE(app_->set_size("main", {940, 600}));
  ASSERT_TRUE(app_->set_max_size("main", Size{940, 600}));
  ASSERT_TRUE(app_->set_size("main", {2000, 100}));
  EXPECT_EQ(app_->window("main")->size, (Size{940, 600}));
  // A smaller largest size brings the window within it.
  ASSERT_TRUE(app_->set_min_size("main", std::nullopt));
  ASSERT_TRUE(app_->set_max_size("main", Size{800, 500}));
  EXPECT_EQ(app_->window("main")->size, (Size{800, 500}));
  EXPECT_EQ(app_->set_min_size("gone", std::nullopt).error().code, "window_not_found");

  EXPECT_EQ(app_->theme(), std::nullopt);
  app_->set_theme(Theme::dark);
  EXPECT_EQ(app_->window("main")->config.theme, Theme::dark);
  ASSERT_TRUE(app_->create_window(window_named("later")));
  EXPECT_EQ(app_->window("later")->config.theme, Theme::dark);
  app_->set_theme(std::nullopt);
  EXPECT_EQ(app_->window("later")->config.theme, std::nullopt);
}

TEST_F(AppTest, DuplicatePluginOrSchemeFailsTheBuild) {
  AppBuilder a = builder();
  a.plugin({"x", {}, {}, {}}).plugin({"x", {}, {}, {}});
  EXPECT_EQ(a.build().error().code, "duplicate_plugin");
  AppBuilder b = builder();
  b.uri_scheme("zuvo-media", {}).uri_scheme("zuvo-media", {});
  EXPECT_EQ(b.build().error().code, "duplicate_scheme");
}

TEST_F(AppTest, CustomSchemeServesRequestsAsAPageWould) {
  Recorder<std::string> seen;
  AppBuilder b = builder({window_named("main")});
  b.uri_scheme("zuvo-media", [&](App& app, const std::string& label, UriRequest request, UriResponder responder) {
    EXPECT_TRUE(app.is_main_thread());
    seen.add(label + " " + request.method + " " + request.url);
    if (request.url.ends_with("/drop")) return;  // dropped responder: 500
    std::string range;
    for (const auto& [name, value] : request.headers) {
      if (name == "Range") range = value;
    }
    // Answered later from another thread, as a blocking job would.
    std::thread([responder = std::move(responder), range]() mutable {
      responder.respond({206, {{"Content-Range", range}, {"Cache-Control", "no-store"}}, "abc"});
    }).detach();
  });
  start(std::move(b));

  auto ok = app_->fetch("main", {"GET", "zuvo-media://localhost/meetings/a.wav", {{"Range", "bytes=0-2"}}, ""});
  auto windows_form = app_->fetch("main", {"HEAD", "http://zuvo-media.localhost/meetings/b.wav", {}, ""});
  auto dropped = app_->fetch("main", {"GET", "zuvo-media://localhost/drop", {}, ""});
  auto unknown = app_->fetch("main", {"GET", "other://x/y", {}, ""});
  auto no_window = app_->fetch("nope", {"GET", "zuvo-media://localhost/a", {}, ""});

  auto r = ok.get();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->headers, (Headers{{"Content-Range", "bytes=0-2"}, {"Cache-Control", "no-store"}}));
  EXPECT_EQ(r->body, "abc");
  EXPECT_TRUE(windows_form.get());
  EXPECT_EQ(dropped.get()->status, 500);
  EXPECT_EQ(unknown.get().error().code, "unknown_scheme");
  EXPECT_EQ(no_window.get().error().code, "window_not_found");
  EXPECT_EQ(seen.values(), (std::vector<std::string>{"main GET zuvo-media://localhost/meetings/a.wav",
                                                     "main HEAD http://zuvo-media.localhost/meetings/b.wav",
                                                     "main GET zuvo-media://localhost/drop"}));
}

TEST_F(AppTest, TrayMenuClicksReachTheListener) {
  start(builder());
  Recorder<std::string> clicks;
  Recorder<bool> icon_clicks;
  TrayIconConfig tray;
  tray.id = "zuvo";
  tray.tooltip = "Zuvo";
  tray.menu_on_left_click = false;
  tray.menu = Menu{{
      MenuItem::normal("open", "Open Zuvo"),
      MenuItem::check("mute", "Mute", false),
      MenuItem::separator(),
      MenuItem::normal("settings", "Settings\u2026", true, "Ctrl+,"),
      MenuItem::normal("notice", "Zuvo quits once this meeting is saved.", false),
      MenuItem::submenu("Recent", {MenuItem::normal("lane:dictation.recent.0", "hello")}),
      MenuItem::submenu("Off", {MenuItem::normal("inside-off", "x")}, false),
  }};
  tray.on_menu_event = [&](App& app, const MenuEvent& e) {
    EXPECT_TRUE(app.is_main_thread());
    clicks.add(e.tray_id + "/" + e.item_id);
  };
  tray.on_icon_event = [&](App&, const TrayIconEvent& e) { icon_clicks.add(e.button == MouseButton::left); };
  ASSERT_TRUE(app_->create_tray(tray));
  EXPECT_EQ(app_->create_tray(tray).error().code, "tray_exists");

  ASSERT_TRUE(app_->click_tray_menu_item("zuvo", "open"));
  ASSERT_TRUE(app_->click_tray_menu_item("zuvo", "mute"));
  ASSERT_TRUE(app_->click_tray_menu_item("zuvo", "lane:dictation.recent.0"));
  EXPECT_EQ(app_->click_tray_menu_item("zuvo", "notice").error().code, "item_disabled");
  EXPECT_EQ(app_->click_tray_menu_item("zuvo", "inside-off").error().code, "item_disabled");
  EXPECT_EQ(app_->click_tray_menu_item("zuvo", "missing").error().code, "item_not_found");
  EXPECT_EQ(app_->click_tray_menu_item("other", "open").error().code, "tray_not_found");
  loop_->drain();
  EXPECT_EQ(clicks.values(),
            (std::vector<std::string>{"zuvo/open", "zuvo/mute", "zuvo/lane:dictation.recent.0"}));
  EXPECT_TRUE(find_menu_item(app_->tray("zuvo")->menu, "mute")->checked);

  // A left click does not open the menu here; a right click does.
  ASSERT_TRUE(app_->click_tray_icon({"zuvo", TrayIconEvent::Kind::click, MouseButton::left}));
  EXPECT_FALSE(app_->tray("zuvo")->menu_open);
  ASSERT_TRUE(app_->click_tray_icon({"zuvo", TrayIconEvent::Kind::click, MouseButton::right}));
  EXPECT_TRUE(app_->tray("zuvo")->menu_open);
  loop_->drain();
  EXPECT_EQ(icon_clicks.values(), (std::vector<bool>{true, false}));

  // The menu is replaced whole.
  ASSERT_TRUE(app_->set_tray_menu("zuvo", Menu{{MenuItem::normal("quit", "Quit Zuvo")}}));
  EXPECT_EQ(app_->click_tray_menu_item("zuvo", "open").error().code, "item_not_found");
  ASSERT_TRUE(app_->set_tray_tooltip("zuvo", "Zuvo (recording)"));
  EXPECT_EQ(app_->tray("zuvo")->tooltip, "Zuvo (recording)");
}

TEST_F(AppTest, TerminationSignalEndsTheLoopWithCodeZero) {
  start(builder());
  auto signals = ExitOnSignals::install(*app_);
  ASSERT_TRUE(signals) << signals.error().message;
  std::raise(SIGTERM);
  EXPECT_EQ(loop_->wait_exit(), 0);
  auto runs = run_events_.values();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (std::pair<RunEventKind, std::optional<int>>{RunEventKind::exit_requested, 0}));
}

}  // namespace
}  // namespace zuvo::hub::shell
