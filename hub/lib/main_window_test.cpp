#include "hub/lib/main_window.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zuvo::hub
