#include "stt-core/manager/staged_install.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/test_child.h"
#include "stt-core/manager/test_archive.h"
#include "testing/fake_cloud.h"
#include "testing/killed_writer.h"
#include "testing/temp_home.h"

namespace zuvo::stt_core::manager {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One model: a bzip2 tar unpacked into the folder, then a plain file.
MirrorManifest manifest_for(const std::string& base, const std::string& second = "/plain.bin") {
  MirrorManifest m;
  m.entries.push_back({"other", "linux", std::nullopt, {{base + "/nothing", std::nullopt, std::nullopt, false}}, std::nullopt});
  m.entries.push_back({"tiny-en", "linux", "pocketsphinx",
                       {{base + "/model.tar.bz2", std::nullopt, std::nullopt, true},
                        {base + second, std::nullopt, "plain.bin", false}},
                       std::nullopt});
  return m;
}

// Child job: "root|base url|CA file|kill within µs". Installs and gets killed on the way.
std::vector<std::string> split_arg(const std::string& arg) {
  std::vector<std::string> parts;
  std::stringstream in(arg);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  return parts;
}

int install_and_die(const std::string& arg) {
  const auto parts = split_arg(arg);
  testing::kill_self_within(std::chrono::microseconds(std::stoll(parts[3])));
  const auto second = parts.size() > 4 ? parts[4] : "/plain.bin";
  (void)model_download(parts[0], manifest_for(parts[1], second), "tiny-en", "linux", std::nullopt, {},
                       {.extra_ca_pem = read_all(parts[2])});
  testing::kill_self_within(std::chrono::microseconds(1));
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
const base::test_child::Job kInstallJob("stt_install_and_die", install_and_die);

// A model of many small files, so that replacing an install takes a good share of the time.
MirrorManifest many_files_manifest() {
  MirrorManifest m;
  m.entries.push_back({"many", "linux", std::nullopt,
                       {{"https://mirror.invalid/many.tar.gz", std::nullopt, std::nullopt, true},
                        {"https://mirror.invalid/plain.bin", std::nullopt, std::nullopt, false}},
                       std::nullopt});
  return m;
}

// Child job: "root|blobs folder|kill within µs". Re-installs from the blobs and gets killed on the way.
int reinstall_and_die(const std::string& arg) {
  const auto parts = split_arg(arg);
  testing::kill_self_within(std::chrono::microseconds(std::stoll(parts[2])));
  (void)model_install_staged(parts[0], many_files_manifest(), "many", "linux", std::nullopt, parts[1]);
  testing::kill_self_within(std::chrono::microseconds(1));
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
const base::test_child::Job kReinstallJob("stt_reinstall_and_die", reinstall_and_die);

class StagedInstall : public ::testing::Test {
 protected:
  StagedInstall() {
    std::vector<test::ArchiveEntry> entries;
    for (int i = 0; i < 40; ++i) {
      std::string content(200'000, static_cast<char>('a' + i % 26));
      for (std::size_t k = 0; k < content.size(); k += 97) content[k] = static_cast<char>(k * 31 + i);
      entries.push_back({"part" + std::to_string(i) + ".bin", std::move(content)});
    }
    test::write_tar(dir_.path() / "model.tar.bz2", entries, false);
    archive_ = read_all(dir_.path() / "model.tar.bz2");
    entries_ = std::move(entries);
    cloud_.route("GET", "/model.tar.bz2", [this](const testing::FakeRequest&) {
      return testing::FakeResponse{200, {}, archive_};
    });
    cloud_.route("GET", "/plain.bin", [](const testing::FakeRequest&) {
      return testing::FakeResponse{200, {}, "plain"};
    });
    cloud_.stall("GET", "/stall");
    std::ofstream(dir_.path() / "ca.pem") << cloud_.certificate_pem();
  }

  fs::path root() const { return dir_.path() / "Models"; }
  DownloadOptions options() const { return {.extra_ca_pem = cloud_.certificate_pem()}; }

  // A model reported installed is whole: marker readable, every file as served.
  void expect_whole_if_installed() {
    if (!is_marker_present(root(), "tiny-en")) return;
    const auto folder = root() / "tiny-en";
    auto marker = read_install_marker_text(read_all(folder / ".installed.json"));
    ASSERT_TRUE(marker.has_value()) << marker.error();
    ASSERT_EQ(marker->files.size(), 2u);
    for (const auto& e : entries_) ASSERT_EQ(read_all(folder / e.name), e.content) << e.name;
    EXPECT_EQ(read_all(folder / "plain.bin"), "plain");
  }

  testing::TempDir dir_;
  testing::FakeCloud cloud_{{.tls = true}};
  std::string archive_;
  std::vector<test::ArchiveEntry> entries_;
};

TEST_F(StagedInstall, InstallsWithMarkerWrittenLast) {
  auto installed = model_download(root(), manifest_for(cloud_.base_url()), "tiny-en", "linux", "pocketsphinx", {},
                                  options());
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_EQ(*installed, root() / "tiny-en");
  EXPECT_TRUE(is_marker_present(root(), "tiny-en"));
  auto marker = read_install_marker_text(read_all(*installed / ".installed.json"));
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->model_id, "tiny-en");
  EXPECT_EQ(marker->platform, "linux");
  ASSERT_EQ(marker->files.size(), 2u);
  EXPECT_EQ(marker->files[0], (InstalledFile{"model.tar.bz2", base::sha256_hex(archive_)}));
  EXPECT_EQ(marker->files[1], (InstalledFile{"plain.bin", base::sha256_hex("plain")}));
  EXPECT_FALSE(fs::exists(*installed / "model.tar.bz2"));
  expect_whole_if_installed();
  // Only the model, the lock folder and nothing left over.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".locks", "tiny-en"}));
  EXPECT_TRUE(fs::exists(root() / ".locks" / "tiny-en.lock"));
}

TEST_F(StagedInstall, ReinstallReplacesTheWholeFolder) {
  ASSERT_TRUE(model_download(root(), manifest_for(cloud_.base_url()), "tiny-en", "linux", std::nullopt, {},
                             options()).has_value());
  std::ofstream(root() / "tiny-en" / "stale.bin") << "old";
  ASSERT_TRUE(model_download(root(), manifest_for(cloud_.base_url()), "tiny-en", "linux", std::nullopt, {},
                             options()).has_value());
  EXPECT_FALSE(fs::exists(root() / "tiny-en" / "stale.bin"));
  expect_whole_if_installed();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".locks", "tiny-en"})) << "the old install is gone, not set aside";
}

TEST_F(StagedInstall, FailureKeepsTheOldInstallAndCleansUp) {
  ASSERT_TRUE(model_download(root(), manifest_for(cloud_.base_url()), "tiny-en", "linux", std::nullopt, {},
                             options()).has_value());
  auto bad = manifest_for(cloud_.base_url());
  bad.entries[1].files[1].sha256 = std::string(64, '0');
  auto failed = model_download(root(), bad, "tiny-en", "linux", std::nullopt, {}, options());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), "HashMismatch");
  expect_whole_if_installed();
  EXPECT_TRUE(is_marker_present(root(), "tiny-en"));
  for (const auto& e : fs::directory_iterator(root())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".staging-")) << e.path();
    EXPECT_FALSE(e.path().filename().string().starts_with(".tmp-")) << e.path();
  }

  auto escaping = manifest_for(cloud_.base_url());
  escaping.entries[1].files[1].dest = "../evil";
  auto refused = model_download(root(), escaping, "tiny-en", "linux", std::nullopt, {}, options());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "archive error for ../evil: dest escapes the install dir");

  auto missing = model_download(root(), escaping, "tiny-en", "windows", std::nullopt, {}, options());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "no mirror manifest entry for tiny-en on windows");
  EXPECT_FALSE(model_download(root(), escaping, "tiny-en", "linux", "other-engine", {}, options()).has_value());
}

TEST_F(StagedInstall, KilledMidDownloadIsNeverInstalled) {
  const auto arg = root().string() + "|" + cloud_.base_url() + "|" + (dir_.path() / "ca.pem").string() +
                   "|300000|/stall";
  base::test_child::run("stt_install_and_die", arg);
  EXPECT_FALSE(is_marker_present(root(), "tiny-en"));
  EXPECT_FALSE(fs::exists(root() / "tiny-en"));
  // The dead installer's lock is gone with it: a new install goes through.
  ASSERT_TRUE(model_download(root(), manifest_for(cloud_.base_url()), "tiny-en", "linux", std::nullopt, {},
                             options()).has_value());
  expect_whole_if_installed();
}

TEST_F(StagedInstall, KilledAtRandomMomentsIsWholeOrAbsent) {
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(model_download(dir_.path() / "timing", manifest_for(cloud_.base_url()), "tiny-en", "linux",
                             std::nullopt, {}, options()).has_value());
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const auto base = root().string() + "|" + cloud_.base_url() + "|" + (dir_.path() / "ca.pem").string() + "|";
  for (int round = 0; round < 8; ++round) {
    base::test_child::run("stt_install_and_die", base + std::to_string(took.count() * 2 + 1000));
    expect_whole_if_installed();
  }
}

// Killed at any moment, a re-install leaves the old install, the new one or no model; never a
// folder with a marker and files missing.
TEST(StagedReinstall, KilledWhileReplacingIsWholeOrAbsent) {
  testing::TempDir dir;
  std::vector<test::ArchiveEntry> entries;
  for (int i = 0; i < 3000; ++i) entries.push_back({"f" + std::to_string(i), "content " + std::to_string(i)});
  const auto blobs = dir.path() / "blobs";
  fs::create_directories(blobs);
  test::write_tar(blobs / "many.tar.gz", entries, true);
  std::ofstream(blobs / "plain.bin") << "plain";
  const auto root = dir.path() / "Models";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(model_install_staged(root, many_files_manifest(), "many", "linux", std::nullopt, blobs).has_value());
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const auto arg = root.string() + "|" + blobs.string() + "|" + std::to_string(took.count() * 3 / 2 + 1000);
  for (int round = 0; round < 12; ++round) {
    base::test_child::run("stt_reinstall_and_die", arg);
    if (!is_marker_present(root, "many")) continue;
    for (const auto& e : entries) {
      ASSERT_EQ(read_all(root / "many" / e.name), e.content)
          << "round " << round << (fs::exists(root / "many" / e.name) ? "" : ": file missing");
    }
    ASSERT_EQ(read_all(root / "many" / "plain.bin"), "plain") << "round " << round;
  }
}

TEST_F(StagedInstall, InstallsFromAFolderOfBlobs) {
  const auto blobs = dir_.path();  // holds model.tar.bz2; add the plain file
  std::ofstream(blobs / "plain.bin") << "plain";
  auto manifest = manifest_for("https://mirror.invalid/any");
  manifest.entries[1].files[1].dest = "sub/plain.bin";
  auto installed = model_install_staged(root(), manifest, "tiny-en", "linux", std::nullopt, blobs);
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_EQ(read_all(*installed / "sub" / "plain.bin"), "plain");
  EXPECT_TRUE(fs::exists(blobs / "model.tar.bz2")) << "blobs stay where they are";

  manifest.entries[1].files[0].sha256 = std::string(64, 'F');
  auto mismatch = model_install_staged(root(), manifest, "tiny-en", "linux", std::nullopt, blobs);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message, "sha256 mismatch for https://mirror.invalid/any/model.tar.bz2: expected " +
                                          std::string(64, 'F') + ", got " + base::sha256_hex(archive_));
  EXPECT_TRUE(is_marker_present(root(), "tiny-en"));
}

TEST_F(StagedInstall, AuxiliaryComponents) {
  MirrorManifest manifest;
  manifest.auxiliary["vad"] = {cloud_.base_url() + "/plain.bin", base::sha256_hex("plain"), false, std::nullopt};
  manifest.auxiliary["pack"] = {cloud_.base_url() + "/model.tar.bz2", std::nullopt, true, std::nullopt};
  auto file = model_download_aux(root(), manifest, "vad", {}, options());
  ASSERT_TRUE(file.has_value()) << file.error().message;
  EXPECT_EQ(*file, root() / "auxiliary" / "plain.bin");
  auto folder = model_download_aux(root(), manifest, "pack", {}, options());
  ASSERT_TRUE(folder.has_value()) << folder.error().message;
  EXPECT_EQ(read_all(*folder / entries_[0].name), entries_[0].content);
  EXPECT_TRUE(fs::exists(root() / ".locks" / "aux-vad.lock"));
  auto missing = model_download_aux(root(), manifest, "nope", {}, options());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "no mirror manifest entry for nope on aux");
  for (const auto& e : fs::directory_iterator(root())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".tmp-")) << e.path();
  }
}

}  // namespace
}  // namespace zuvo::stt_core::manager
