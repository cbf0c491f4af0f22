#include "os/app_info/executable_info.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

// Desktop entries only from the temporary home: XDG_DATA_DIRS points at an empty folder.
class SystemExecutableInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_DATA_DIRS")) saved_ = old;
    fs::create_directories(home_.root() / "shared");
    ::setenv("XDG_DATA_DIRS", (home_.root() / "shared").c_str(), 1);
    fs::create_directories(home_.data() / "applications");
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_DATA_DIRS", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_DIRS");
  }

  void write_entry(const std::string& file, const std::string& text) {
    std::ofstream(home_.data() / "applications" / file) << text;
  }

  // A 2×1 RGBA PNG: one red opaque pixel, one half-transparent blue one.
  void write_icon(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, rgba, 0, nullptr));
  }

  testing::TempHome home_;
  std::optional<std::string> saved_;
  std::shared_ptr<ExecutableInfo> info_ = make_system_executable_info();
};

TEST_F(SystemExecutableInfoTest, NamesAnExecutableFromItsDesktopEntry) {
  write_entry("b-tool.desktop",
              "[Desktop Entry]\nName=Tool Pro\nExec=\"/opt/tool/bin/tool\" --new %U\nIcon=tool\n"
              "[Desktop Action x]\nName=Other\n");
  write_entry("a-editor.desktop", "[Desktop Entry]\nName=Editor\nExec=editor %F\n");

  auto tool = info_->version_block("/opt/tool/bin/tool");
  ASSERT_TRUE(tool);
  EXPECT_FALSE(tool->translation);  // read with the default language
  EXPECT_EQ(tool->strings.at("040904b0\\FileDescription"), u"Tool Pro");
  EXPECT_EQ(tool->strings.at("040904b0\\ProductName"), u"Tool Pro");

  // An absolute Exec names one file; a bare one any file of that name.
  EXPECT_FALSE(info_->version_block("/usr/bin/tool"));
  auto editor = info_->version_block("/usr/local/bin/editor");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->strings.at("040904b0\\ProductName"), u"Editor");
  EXPECT_FALSE(info_->version_block("/usr/bin/unknown"));
}

TEST_F(SystemExecutableInfoTest, ReadsTheEntrysIconAsBgra) {
  write_entry("tool.desktop", "[Desktop Entry]\nName=Tool\nExec=tool\nIcon=tool\n");
  write_icon(home_.data() / "icons" / "hicolor" / "48x48" / "apps" / "tool.png");

  auto icon = info_->file_icon("/opt/tool", 48);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2u);
  EXPECT_EQ(icon->height, 1u);
  ASSERT_TRUE(icon->color);
  const std::vector<std::uint8_t> bgra = {0, 0, 255, 255, 255, 0, 0, 128};
  EXPECT_EQ(*icon->color, bgra);

  write_entry("other.desktop", "[Desktop Entry]\nName=Other\nExec=other\nIcon=missing\n");
  EXPECT_FALSE(info_->file_icon("/opt/other", 48));
}

TEST(SystemProcessList, HoldsThisProcess) {
  auto paths = make_system_executable_info()->running_process_paths();
  ASSERT_TRUE(paths);
  const auto self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_NE(std::ranges::find(*paths, self), paths->end());
}

}  // namespace
}  // namespace zuvo::os
