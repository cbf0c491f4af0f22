#include "hub/platform/update/quit_install.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "base/lock_file.h"
#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

using enum QuitInstallMarker;
using enum QuitInstallAction;

TEST(DecideAfterQuitInstall, FollowsTheFixedTable) {
  struct Row {
    bool started_for_install;
    QuitInstallMarker marker;
    bool busy;
    QuitInstallAction action;
    bool start;
  };
  const Row rows[] = {
      {false, absent, false, none, true},          {false, absent, true, none, true},
      {false, pending, false, delete_marker, true}, {false, pending, true, write_opened, false},
      {false, opened, false, delete_marker, true},  {false, opened, true, none, false},
      {true, absent, false, none, false},           {true, absent, true, none, false},
      {true, opened, false, delete_marker, true},   {true, opened, true, delete_marker, true},
      {true, pending, false, delete_marker, false}, {true, pending, true, delete_marker, false},
  };
  for (const auto& r : rows) {
    const auto d = decide_after_quit_install(r.started_for_install, r.marker, r.busy);
    EXPECT_EQ(d.action, r.action) << r.started_for_install << " " << int(r.marker) << " " << r.busy;
    EXPECT_EQ(d.start, r.start) << r.started_for_install << " " << int(r.marker) << " " << r.busy;
  }
}

class AfterQuitInstallStep : public ::testing::Test {
 protected:
  std::filesystem::path marker() const { return dir_.path() / "zuvo-quit-install"; }
  std::filesystem::path lock() const { return dir_.path() / ".update-lock"; }

  void write_marker(std::string_view text) const {
    std::ofstream(marker(), std::ios::binary) << text;
  }
  std::optional<std::string> marker_text() const {
    std::ifstream in(marker(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool step(bool for_install) const {
    std::vector<std::string> args = {"hub"};
    if (for_install) args.emplace_back("--zuvo-after-quit-install");
    return after_quit_install_step(args, dir_.path());
  }

  testing::TempDir dir_;
};

TEST_F(AfterQuitInstallStep, LaunchDuringInstallMarksOpenedAndEnds) {
  write_marker("");
  auto held = base::LockFile::try_lock(lock());
  ASSERT_TRUE(held) << held.error().message;

  EXPECT_FALSE(step(false));
  EXPECT_EQ(marker_text(), "opened");
  EXPECT_FALSE(step(false));  // the updater still runs: the launch ends again
  EXPECT_EQ(marker_text(), "opened");
}

TEST_F(AfterQuitInstallStep, RestartedHubStaysWhenSomeoneLaunchedMeanwhile) {
  write_marker("opened");
  EXPECT_TRUE(step(true));
  EXPECT_FALSE(marker_text());
}

TEST_F(AfterQuitInstallStep, RestartedHubEndsWhenNobodyLaunched) {
  write_marker("");
  EXPECT_FALSE(step(true));
  EXPECT_FALSE(marker_text());
}

TEST_F(AfterQuitInstallStep, StaleMarkerWithoutUpdaterIsRemovedAndTheHubStarts) {
  write_marker("left over");
  EXPECT_TRUE(step(false));
  EXPECT_FALSE(marker_text());
}

TEST_F(AfterQuitInstallStep, NoMarkerMeansANormalStart) {
  EXPECT_TRUE(step(false));
  EXPECT_FALSE(step(true));
  EXPECT_FALSE(marker_text());
}

}  // namespace
}  // namespace zuvo::hub::platform
