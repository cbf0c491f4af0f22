#include <gtest/gtest.h>

#include "os/desktop/scripted_desktop.h"

namespace zuvo::os {
namespace {

class WindowsTest : public ::testing::Test {
 protected:
  ScriptedDesktop desktop;
  Desktop platform = desktop.platform();
  ScriptedWindows& script = desktop.scripted_windows();
};

TEST_F(WindowsTest, ForegroundAppNamesItsProcess) {
  script.add_process(ScriptedProcess{.id = 10, .image_path = "C:\\Tools\\Term\\WindowsTerminal.exe"});
  const WindowId w = script.add_window(WindowInfo{.title = "PowerShell", .process_id = 10});
  EXPECT_EQ(platform.foreground.foreground_app(), std::nullopt);
  script.activate(w);
  const auto app = platform.foreground.foreground_app();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->window, w);
  EXPECT_EQ(app->image_name, "WindowsTerminal.exe");
  EXPECT_EQ(app->title, "PowerShell");
  EXPECT_FALSE(app->elevated);
}

TEST_F(WindowsTest, ElevationFollowsIntegrityLevels) {
  struct Case {
    const char* name;
    ScriptedProcess process;
    std::uint32_t own;
    bool elevated;
  };
  const Case cases[] = {
      {"same level", {.id = 20, .image_path = "C:\\a.exe"}, kMediumIntegrity, false},
      {"higher level", {.id = 20, .image_path = "C:\\a.exe", .integrity = kHighIntegrity}, kMediumIntegrity, true},
      {"hub elevated too", {.id = 20, .image_path = "C:\\a.exe", .integrity = kHighIntegrity}, kHighIntegrity, false},
      {"token denied", {.id = 20, .image_path = "C:\\a.exe", .token_denied = true}, kMediumIntegrity, true},
      {"denied to an elevated hub", {.id = 20, .image_path = "C:\\a.exe", .token_denied = true}, kHighIntegrity, false},
      {"process not openable", {.id = 20}, kMediumIntegrity, true},
  };
  const WindowId w = script.add_window(WindowInfo{.title = "App", .process_id = 20});
  script.activate(w);
  for (const auto& c : cases) {
    script.add_process(c.process);
    script.set_own_process(1000, c.own);
    EXPECT_EQ(platform.foreground.foreground_app()->elevated, c.elevated) << c.name;
  }
  EXPECT_EQ(platform.windows.process_integrity(999).error().code, "not_found");
}

TEST_F(WindowsTest, SwitchingTheForegroundIsSeenAndCanBeRefused) {
  const WindowId a = script.add_window(WindowInfo{.title = "A", .process_id = 1, .minimized = true});
  const WindowId b = script.add_window(WindowInfo{.title = "B", .process_id = 2});
  EXPECT_EQ(platform.windows.top_level_windows(), (std::vector<WindowId>{b, a}));
  std::vector<WindowId> changes;
  auto subscription = platform.foreground.on_foreground_change([&](const WindowId& w) { changes.push_back(w); });

  script.set_foreground_lock(true);
  EXPECT_FALSE(platform.foreground.set_foreground_window(a));
  script.set_foreground_lock(false);
  ASSERT_TRUE(platform.windows.restore_window(a));
  EXPECT_FALSE(platform.windows.window_info(a)->minimized);
  ASSERT_TRUE(platform.foreground.set_foreground_window(a));
  EXPECT_EQ(platform.foreground.foreground_window(), a);
  EXPECT_EQ(platform.windows.top_level_windows().front(), a);

  script.close_window(a);
  EXPECT_EQ(platform.foreground.foreground_window(), kNoWindow);
  EXPECT_FALSE(platform.foreground.set_foreground_window(a));
  EXPECT_EQ(changes, (std::vector<WindowId>{a, kNoWindow}));

  subscription.reset();
  script.activate(b);
  EXPECT_EQ(changes.size(), 2u);

  script.set_secure_desktop(true);
  EXPECT_TRUE(platform.foreground.secure_desktop());
  EXPECT_FALSE(platform.foreground.set_foreground_window(b));
}

TEST_F(WindowsTest, MonitorFromPointTakesTheNearest) {
  script.set_monitors({Monitor{.bounds = {0, 0, 1920, 1080}, .work_area = {0, 0, 1920, 1040}, .primary = true},
                       Monitor{.bounds = {1920, 0, 2560, 1440}, .work_area = {1920, 0, 2560, 1400}, .dpi = 144}});
  EXPECT_EQ(platform.windows.monitor_from_point({100, 100})->dpi, 96u);
  EXPECT_EQ(platform.windows.monitor_from_point({2000, 100})->dpi, 144u);
  EXPECT_EQ(platform.windows.monitor_from_point({5000, 1300})->dpi, 144u);

  ASSERT_TRUE(platform.pointer.set_cursor_position({-50, 99999}));
  EXPECT_EQ(platform.pointer.cursor_position().value(), (Point{0, 1439}));
}

TEST_F(WindowsTest, ColourChangesAreAnnouncedOnce) {
  auto& colors = desktop.scripted_system_colors();
  ColorScheme scheme = platform.system_colors.color_scheme();
  ASSERT_TRUE(scheme.accent);
  EXPECT_EQ(to_hex(scheme.accent->accent), "#0078d4");

  std::vector<ColorScheme> seen;
  auto subscription = platform.system_colors.on_change([&](const ColorScheme& s) { seen.push_back(s); });
  scheme.apps_use_light_theme = false;
  colors.set_color_scheme(scheme);
  colors.set_color_scheme(scheme);  // unchanged: no notice
  scheme.accent.reset();            // colour settings unreadable
  colors.set_color_scheme(scheme);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].apps_use_light_theme);
  EXPECT_EQ(seen[1].accent, std::nullopt);
}

TEST_F(WindowsTest, ListenerMayCancelItselfWhileCalled) {
  Subscription subscription;
  int calls = 0;
  subscription = platform.foreground.on_foreground_change([&](const WindowId&) {
    ++calls;
    subscription.reset();
  });
  const WindowId w = script.add_window(WindowInfo{.title = "A", .process_id = 1});
  script.activate(w);
  script.close_window(w);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zuvo::os
