#include "hub/dictation/insertion/foreground.h"

#include <gtest/gtest.h>

#include "os/desktop/scripted_desktop.h"
#include "os/desktop/scripted_elevated_commands.h"

namespace zuvo::hub::dictation::insertion {
namespace {

TEST(Foreground, TargetNamesTheProgramBehindTheWindow) {
  os::ScriptedDesktop desk;
  auto& windows = desk.scripted_windows();
  windows.add_process({.id = 7, .image_path = "C:\\Program Files\\App\\App.exe"});
  windows.add_process({.id = 8, .image_path = std::nullopt});  // a protected process
  windows.add_process({.id = 9, .image_path = "noslash.exe"});
  const auto app = windows.add_window({.title = "App", .process_id = 7});
  const auto protected_window = windows.add_window({.title = "P", .process_id = 8});
  const auto bare = windows.add_window({.title = "B", .process_id = 9});

  EXPECT_EQ(foreground_window_process_path(windows, app),
            (PasteTarget{"App.exe", "C:\\Program Files\\App\\App.exe", app}));
  EXPECT_EQ(foreground_window_process_path(windows, protected_window),
            (PasteTarget{std::nullopt, std::nullopt, protected_window}));
  EXPECT_EQ(foreground_window_process_path(windows, bare)->image_name, "noslash.exe");
  EXPECT_FALSE(foreground_window_process_path(windows, os::kNoWindow));
}

TEST(Foreground, ElevatedCommandNeedsConsentAndExitZero) {
  os::ScriptedElevatedCommands commands;
  EXPECT_TRUE(run_elevated_command(commands, "/c netsh advfirewall"));
  commands.set_exit_code(1);
  EXPECT_FALSE(run_elevated_command(commands, "/c x"));
  commands.set_exit_code(os::kStillActive);
  EXPECT_FALSE(run_elevated_command(commands, "/c x"));
  commands.set_exit_code(0);
  commands.set_user_consents(false);
  EXPECT_FALSE(run_elevated_command(commands, "/c x"));
  const auto runs = commands.runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].file, "cmd.exe");
  EXPECT_EQ(runs[0].parameters, "/c netsh advfirewall");
  EXPECT_EQ(runs[0].wait, std::chrono::milliseconds(180'000));
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
