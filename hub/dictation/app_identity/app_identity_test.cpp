#include "hub/dictation/app_identity/app_identity.h"

#include <png.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "hub/dictation/app_identity/icon_scale.h"
#include "os/app_info/scripted_executable_info.h"
#include "os/clock/manual_clock.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::app_identity {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CleanAppName, Cases) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"Microsoft\u00AE Word", "Microsoft Word"},
      {"  Acme(TM)  Studio\u2122 (R) ", "Acme Studio"},
      {"Tab\tand\u3000wide  space", "Tab and wide space"},
      {"setup.EXE", std::nullopt},
      {"   ", std::nullopt},
      {"(TM)", std::nullopt},
      {"bad\x01name", std::nullopt},
      {"bad\u0085name", "bad name"},  // NEL is white space
      {"bad\u0090name", std::nullopt},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {std::string(32, 'a') + std::string(32, 'a') + "\u00E9", std::nullopt},  // 65 characters
      {"(r) keeps lower case", "(r) keeps lower case"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in.value_or("<none>"));
    EXPECT_EQ(clean_app_name(in), want);
  }
}

TEST(VersionString, StopsAtTheFirstNulAndNeedsAValue) {
  os::VersionBlock block;
  block.strings["040904b0\\ProductName"] = std::u16string(u"Tool\0junk", 9);
  block.strings["040904b0\\FileDescription"] = u"";
  block.strings["040904b0\\Bad"] = std::u16string(1, char16_t(0xD800));
  EXPECT_EQ(version_string(block, "040904b0", "ProductName"), "Tool");
  EXPECT_EQ(version_string(block, "040904b0", "FileDescription"), std::nullopt);
  EXPECT_EQ(version_string(block, "041104b0", "ProductName"), std::nullopt);
  EXPECT_EQ(version_string(block, "040904b0", "Bad"), "\uFFFD");
}

class AppIdentityTest : public ::testing::Test {
 protected:
  std::string make_file(const std::string& relative) {
    auto path = dir_.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "MZ";
    return path.string();
  }

  static os::VersionBlock block(std::string language, std::u16string description, std::u16string product) {
    os::VersionBlock b;
    b.strings[language + "\\FileDescription"] = std::move(description);
    b.strings[language + "\\ProductName"] = std::move(product);
    return b;
  }

  // A width × height icon whose pixels are all `bgra`.
  static os::IconBitmaps solid_icon(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> bgra) {
    os::IconBitmaps icon{width, height, Bytes{}, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) icon.color->insert(icon.color->end(), bgra.begin(), bgra.end());
    return icon;
  }

  testing::TempDir dir_;
  std::shared_ptr<os::ScriptedExecutableInfo> info_ = std::make_shared<os::ScriptedExecutableInfo>();
};

TEST_F(AppIdentityTest, DisplayNamePrefersDescriptionExceptForStoreApps) {
  const auto desktop_app = make_file("Tools/app.exe");
  const auto store_app = make_file("Program Files/WindowsApps/Maker.App/app.exe");
  info_->set_version_block(desktop_app, block("040904b0", u"Acme Writer\u00AE", u"Acme Suite"));
  info_->set_version_block(store_app, block("040904b0", u"Acme Writer", u"Acme Store Writer"));
  EXPECT_EQ(app_display_name(*info_, desktop_app), "Acme Writer");
  EXPECT_EQ(app_display_name(*info_, store_app), "Acme Store Writer");
}

TEST_F(AppIdentityTest, DisplayNameReadsTheTranslationsLanguage) {
  const auto app = make_file("app.exe");
  auto b = block("040704b0", u"Schreiber", u"");
  b.strings["040904b0\\FileDescription"] = u"Writer";
  b.translation = Bytes{0x07, 0x04, 0xB0, 0x04, 0x09, 0x04, 0xB0, 0x04};
  info_->set_version_block(app, b);
  EXPECT_EQ(app_display_name(*info_, app), "Schreiber");

  b.translation = Bytes{0x07, 0x04, 0xB0};  // too short: the default language
  info_->set_version_block(app, b);
  EXPECT_EQ(app_display_name(*info_, app), "Writer");
}

TEST_F(AppIdentityTest, DisplayNameFallsBackAndNeedsAnExistingFile) {
  const auto app = make_file("app.exe");
  info_->set_version_block(app, block("040904b0", u"app.exe", u"Acme"));
  EXPECT_EQ(app_display_name(*info_, app), "Acme");
  info_->set_version_block(app, block("040904b0", u"app.exe", u" "));
  EXPECT_EQ(app_display_name(*info_, app), std::nullopt);

  const auto gone = (dir_.path() / "gone.exe").string();
  info_->set_version_block(gone, block("040904b0", u"Gone", u"Gone"));
  EXPECT_EQ(app_display_name(*info_, gone), std::nullopt);
  EXPECT_EQ(app_display_name(*info_, dir_.path().string()), std::nullopt);  // a folder
  EXPECT_EQ(app_display_name(*info_, make_file("plain.exe")), std::nullopt);  // no version block
}

TEST_F(AppIdentityTest, IconPixelsReorderToRgbaAndKeepAlpha) {
  const auto app = make_file("app.exe");
  os::IconBitmaps icon{2, 1, Bytes{1, 2, 3, 0, 4, 5, 6, 200}, Bytes(8, 0xFF)};
  info_->set_icon(app, icon);
  auto pixels = exe_icon_pixels(*info_, app, 32);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rgba, (Bytes{3, 2, 1, 0, 6, 5, 4, 200}));  // the mask is not used
}

TEST_F(AppIdentityTest, IconWithoutAlphaTakesTransparencyFromTheMask) {
  const auto app = make_file("app.exe");
  // Mask bytes 0 at the first pixel's alpha position only; the third pixel lies beyond the mask.
  os::IconBitmaps icon{3, 1, Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, Bytes{9, 9, 9, 0, 0, 0, 0, 9}};
  info_->set_icon(app, icon);
  auto pixels = exe_icon_pixels(*info_, app, 32);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0}));
}

TEST_F(AppIdentityTest, UnusableIconsGiveNothing) {
  const auto app = make_file("app.exe");
  const os::IconBitmaps icons[] = {
      {0, 1, Bytes{}, {}},                          // empty
      {257, 1, Bytes(257 * 4, 1), {}},              // too wide
      {2, 2, Bytes(15, 1), {}},                     // short read
      {1, 1, std::nullopt, Bytes{0, 0, 0, 0}},      // no colour bitmap
  };
  for (const auto& icon : icons) {
    info_->set_icon(app, icon);
    EXPECT_FALSE(exe_icon_pixels(*info_, app, 32));
  }
  EXPECT_FALSE(exe_icon_pixels(*info_, (dir_.path() / "gone.exe").string(), 32));
}

// Decodes a PNG back to RGBA with its size.
std::optional<std::tuple<std::uint32_t, std::uint32_t, Bytes>> decode_png(const Bytes& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
  return std::make_tuple(image.width, image.height, pixels);
}

TEST(EncodeIconPng, RoundTripsAndRefusesMismatchedSizes) {
  const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 10, 0, 0, 255, 0, 1, 2, 3, 4};
  auto png = encode_icon_png(rgba, 2, 2);
  ASSERT_TRUE(png);
  auto decoded = decode_png(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, std::make_tuple(2u, 2u, rgba));
  EXPECT_FALSE(encode_icon_png(rgba, 3, 2));
  EXPECT_FALSE(encode_icon_png({}, 0, 0));
}

TEST(ScaleIcon128, ScalesOrKeeps) {
  auto red = scale_icon_128(Bytes{255, 0, 0, 255}, 1, 1);
  ASSERT_TRUE(red);
  ASSERT_EQ(red->size(), 128u * 128 * 4);
  EXPECT_EQ((Bytes(red->begin(), red->begin() + 4)), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ((Bytes(red->end() - 4, red->end())), (Bytes{255, 0, 0, 255}));

  // A transparent half lends no colour: an opaque white and a transparent black pixel.
  auto half = scale_icon_128(Bytes{255, 255, 255, 255, 0, 0, 0, 0}, 2, 1);
  ASSERT_TRUE(half);
  EXPECT_EQ((Bytes(half->begin(), half->begin() + 4)), (Bytes{255, 255, 255, 255}));

  Bytes same(128 * 128 * 4);
  same[5] = 7;
  EXPECT_EQ(scale_icon_128(same, 128, 128), same);
  EXPECT_FALSE(scale_icon_128(Bytes(12), 2, 2));
  EXPECT_FALSE(scale_icon_128({}, 0, 0));
}

TEST_F(AppIdentityTest, IconPngFromAFileOrARunningProcess) {
  const auto app = make_file("Tools/Tool.exe");
  info_->set_icon(app, solid_icon(32, 32, {0, 0, 255, 255}));
  info_->set_running_processes(std::vector<std::string>{"/other/x.exe", app});

  for (const std::string& argument : {app, std::string("C:\\Elsewhere\\TOOL.EXE"), std::string("tool.exe")}) {
    SCOPED_TRACE(argument);
    auto png = app_icon_png(*info_, argument);
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), 65536u);
    auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<0>(*decoded), 128u);
    EXPECT_EQ(std::get<1>(*decoded), 128u);
    EXPECT_EQ((Bytes(std::get<2>(*decoded).begin(), std::get<2>(*decoded).begin() + 4)), (Bytes{255, 0, 0, 255}));
  }
  EXPECT_FALSE(app_icon_png(*info_, "missing.exe"));
}

TEST_F(AppIdentityTest, FindProcessPathIgnoresAsciiCase) {
  info_->set_running_processes(std::vector<std::string>{"C:\\A\\notepad.exe.bak", "C:\\B\\NotePad.EXE", "/c/notepad.exe"});
  EXPECT_EQ(find_process_path(*info_, "notepad.exe"), "C:\\B\\NotePad.EXE");
  EXPECT_EQ(find_process_path(*info_, "calc.exe"), std::nullopt);
  info_->set_running_processes(std::nullopt);
  EXPECT_EQ(find_process_path(*info_, "notepad.exe"), std::nullopt);
}

TEST_F(AppIdentityTest, OpenAppIdentitiesSkipsShellHosts) {
  const auto app = make_file("app.exe");
  info_->set_version_block(app, block("040904b0", u"Acme", u""));
  AppIdentities earlier{{"kept.exe", "Kept"}};
  auto map = open_app_identities(*info_,
                                 {{"explorer.exe", "C:\\Windows\\Explorer.EXE"},
                                  {"app.exe", app},
                                  {"plain.exe", (dir_.path() / "plain.exe").string()}},
                                 earlier);
  EXPECT_EQ(map, (AppIdentities{{"kept.exe", "Kept"}, {"app.exe", "Acme"}, {"plain.exe", std::nullopt}}));
}

class AppIconsTest : public AppIdentityTest {
 protected:
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  desktop::app_rules_windows::KnownExecutablePaths known_;
  AppIcons icons_{info_, clock_, known_};
};

TEST_F(AppIconsTest, DataUrlOfAKnownPath) {
  const auto app = make_file("Tools/tool.exe");
  info_->set_icon(app, solid_icon(48, 48, {0, 255, 0, 255}));
  known_.note("tool.exe", app);
  auto url = icons_.app_icon_data_url("tool.exe");
  ASSERT_TRUE(url);
  ASSERT_TRUE(url->starts_with("data:image/png;base64,"));
  auto png = base::base64_decode(url->substr(22));
  ASSERT_TRUE(png);
  auto decoded = decode_png(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<0>(*decoded), 48u);  // in its own size
  EXPECT_EQ(info_->icon_sizes_asked(), std::vector<std::uint32_t>{48});
  EXPECT_EQ(info_->process_list_reads(), 0u);

  // A URL is kept for good, even when the icon goes.
  info_->set_icon(app, {});
  clock_->advance(std::chrono::hours(5));
  EXPECT_EQ(icons_.app_icon_data_url("tool.exe"), url);
}

TEST_F(AppIconsTest, PathsAndOtherNamesAreRefusedWithoutALookUp) {
  for (const std::string name : {"C:\\Tools\\app.exe", "app", "a/b.exe", "x:.exe", ".exe", "app.EXE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(icons_.app_icon_data_url(name), std::nullopt);
  }
  EXPECT_EQ(info_->process_list_reads(), 0u);
}

TEST_F(AppIconsTest, NothingIsKeptForThirtySeconds) {
  EXPECT_EQ(icons_.app_icon_data_url("late.exe"), std::nullopt);
  EXPECT_EQ(info_->process_list_reads(), 1u);

  clock_->advance(std::chrono::seconds(10));
  EXPECT_EQ(icons_.app_icon_data_url("late.exe"), std::nullopt);
  clock_->advance(std::chrono::milliseconds(19'999));  // 29.999 s: still whole 29
  EXPECT_EQ(icons_.app_icon_data_url("late.exe"), std::nullopt);
  EXPECT_EQ(info_->process_list_reads(), 1u);

  const auto app = make_file("late.exe");
  info_->set_icon(app, solid_icon(16, 16, {1, 2, 3, 255}));
  info_->set_running_processes(std::vector<std::string>{app});
  clock_->advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(icons_.app_icon_data_url("late.exe"));
  EXPECT_EQ(info_->process_list_reads(), 2u);
}

TEST_F(AppIconsTest, AKnownNameWithoutAPathFallsBackToTheProcessList) {
  const auto app = make_file("odd-name");
  info_->set_icon(app, solid_icon(16, 16, {1, 2, 3, 255}));
  info_->set_running_processes(std::vector<std::string>{app});
  known_.note("odd-name", std::nullopt);  // known names skip the ".exe" test
  EXPECT_TRUE(icons_.app_icon_data_url("odd-name"));
  EXPECT_EQ(info_->process_list_reads(), 1u);
}

}  // namespace
}  // namespace zuvo::hub::dictation::app_identity
