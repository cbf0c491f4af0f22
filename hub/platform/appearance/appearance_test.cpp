#include "hub/platform/appearance/appearance.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "hub/platform/app_handle_slot.h"
#include "hub/platform/stage_log/stage_log.h"
#include "hub/shell/app_builder.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

using nlohmann::json;

TEST(Appearance, AppliesEachNewThemeOnceAndLogsIt) {
  testing::TempDir dir;
  ASSERT_TRUE(stage_log_open(dir.path()));
  shell::WindowConfig main_window;
  auto app = shell::AppBuilder(shell::AppConfig{{"com.zuvo.appearance", "Zuvo", "0.0.1"}, {main_window}, {}}).build();
  ASSERT_TRUE(app);

  struct Step {
    std::optional<json> value;
    std::optional<shell::Theme> theme;
  };
  const Step steps[] = {
      {json("Dark "), shell::Theme::dark},  {json("dark"), shell::Theme::dark},  // the same: not again
      {json("auto"), std::nullopt},          {json(3), std::nullopt},
      {std::nullopt, std::nullopt},          {json("\tLIGHT"), shell::Theme::light},
  };
  for (const Step& step : steps) {
    apply_appearance_setting(*app, step.value);
    EXPECT_EQ(app->window("main")->config.theme, step.theme);
  }
  // A settings change applies the store's value ("system" while it holds none).
  set_app_handle(*app);
  start_appearance(*app);
  apply_appearance_setting(*app, json("dark"));
  ASSERT_TRUE(app->emit("platform://settings", json::object()));
  EXPECT_EQ(app->window("main")->config.theme, std::nullopt);

  stage_log_flush(std::chrono::seconds(5));
  std::ifstream in(dir.path() / std::string(kStageLogFileName));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> details;
  for (std::size_t at = text.find("  appearance  "); at != std::string::npos; at = text.find("  appearance  ", at + 1)) {
    const auto start = at + 14;
    details.push_back(text.substr(start, text.find('\n', start) - start));
  }
  const std::string prefix = "windows' theme follows Appearance ";
  EXPECT_EQ(details, (std::vector<std::string>{prefix + "dark", prefix + "system", prefix + "light", prefix + "system",
                                               prefix + "dark", prefix + "system"}));
}

}  // namespace
}  // namespace zuvo::hub::platform
