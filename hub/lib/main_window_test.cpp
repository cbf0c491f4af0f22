#include "hub/lib/main_window.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "hub/shell/app_builder.h"

namespace zuvo::hub {
namespace {

TEST(MainWindowDecision, BackgroundAndMinimizedArguments) {
  struct Case {
    std::vector<std::string> args;
    bool guide;
    bool shows;
  };
  const Case cases[] = {
      {{"hub"}, false, true},
      {{"hub", "--background"}, false, false},
      {{"hub", "--BACKGROUND"}, false, false},
      {{"--background"}, false, true},  // the program name never counts as background
      {{"hub", "--minimized"}, false, false},
      {{"--Minimized"}, false, false},
      {{"hub", "--minimized"}, true, true},  // the guide wins over minimized
      {{"hub", "--background"}, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_show_main_window(c.args, c.guide), c.shows) << ::testing::PrintToString(c.args);
  }
  EXPECT_FALSE(second_start_shows(std::vector<std::string>{"hub"}, false, true));
}

TEST(MainWindowFit, SizesFollowTheWorkArea) {
  using shell::Size;
  struct Case {
    std::optional<Size> area;
    Size guide, minimum, initial;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {Size{1920, 1080}, {940, 600}, {1135, 680}, {1190, 842}},
      {Size{2560, 1440}, {940, 600}, {1135, 680}, {1587, 1100}},
      {Size{3840, 2160}, {940, 600}, {1135, 680}, {1600, 1100}},
      {Size{1366, 728}, {940, 600}, {1135, 680}, {1180, 728}},
      {Size{1024, 600}, {940, 560}, {1024, 600}, {1024, 600}},
      {Size{30, 20}, {1, 1}, {30, 20}, {30, 20}},
      {std::nullopt, {940, 600}, {1135, 680}, {1180, 760}},
      {Size{0, 1080}, {940, 600}, {1135, 680}, {1180, 760}},
      {Size{nan, 1080}, {940, 600}, {1135, 680}, {1180, 760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area ? std::to_string(c.area->width) + "x" + std::to_string(c.area->height) : "none");
    EXPECT_EQ(guide_window_size(c.area), c.guide);
    EXPECT_EQ(normal_minimum_size(c.area), c.minimum);
    EXPECT_EQ(default_window_size(c.area), c.initial);
  }
}

TEST(MainWindowFit, TheMainWindowGetsItsLimitsAndSizeAndThePinFixesIt) {
  shell::WindowConfig main_window;
  main_window.max_width = 1000;
  main_window.max_height = 700;
  auto app = shell::AppBuilder(shell::AppConfig{{"com.zuvo.fit", "Zuvo", "0.0.1"}, {main_window}, {1920, 1080}}).build();
  ASSERT_TRUE(app);
  fit_main_window(*app, true);
  auto w = app->window("main");
  EXPECT_EQ(w->config.min_width, 1135);
  EXPECT_EQ(w->config.min_height, 680);
  EXPECT_FALSE(w->config.max_width);  // the configured limit would hold the default size down
  EXPECT_EQ(w->size, (shell::Size{1190, 842}));
  EXPECT_TRUE(arm_main_web_view_recovery(*app));

  pin_window_size(*app, "main", {940, 600});
  ASSERT_TRUE(app->set_size("main", {1500, 900}));
  EXPECT_EQ(app->window("main")->size, (shell::Size{940, 600}));
}

}  // namespace
}  // namespace zuvo::hub
