#include "stt-core/manager/installed_models.h"

#include <fstream>

#include <gtest/gtest.h>

#include "stt-core/manager/staged_install.h"
#include "testing/temp_home.h"

namespace zuvo::stt_core::manager {
namespace {

namespace fs = std::filesystem;

class InstalledModels : public ::testing::Test {
 protected:
  // ROOT/id with the files given (all with content "x") and, unless null, a marker listing `listed`.
  void make_model(const std::string& id, const std::vector<std::string>& present,
                  const std::optional<std::vector<std::string>>& listed) {
    const auto folder = root() / id;
    fs::create_directories(folder);
    for (const auto& name : present) std::ofstream(folder / name) << "x";
    if (!listed) return;
    InstallMarker marker{id, "windows", {}, 1};
    for (const auto& name : *listed) marker.files.push_back({name, std::string(64, 'a')});
    std::ofstream(folder / ".installed.json") << write_install_marker_text(marker);
  }
  fs::path root() const { return dir_.path() / "Models"; }

  testing::TempDir dir_;
  const std::vector<registry::ModelRecord> models_ = {
      {"gguf-model", {"MIT", false}, {{"android", "sherpa-onnx", {}, {}, "optional"},
                                      {"windows", "transcribe.cpp", {}, {}, "optional"}}},
      {"onnx-model", {"MIT", false}, {{"windows", "sherpa-onnx", {}, {}, "optional"}}},
  };
};

TEST_F(InstalledModels, MarkerReadBackOrItsError) {
  make_model("m", {}, std::vector<std::string>{"a.gguf"});
  auto marker = read_install_marker(root(), "m");
  ASSERT_TRUE(marker.has_value()) << marker.error().message;
  EXPECT_EQ(marker->files.size(), 1u);

  auto missing = read_install_marker(root(), "absent");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().variant, InstallError::Variant::Io);

  std::ofstream(root() / "m" / ".installed.json") << R"({"modelId":"m","platform":"windows","files":[]})";
  auto malformed = read_install_marker(root(), "m");
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error().variant, InstallError::Variant::ManifestParse);
  EXPECT_TRUE(malformed.error().message.starts_with("manifest parse error: ")) << malformed.error().message;
}

TEST_F(InstalledModels, ModelFileIsTheOneGgufEntryThatExists) {
  struct Case {
    std::vector<std::string> present;
    std::optional<std::vector<std::string>> listed;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"Whisper-Base.GGUF", "vocab.txt"}, std::vector<std::string>{"vocab.txt", "Whisper-Base.GGUF"}, "Whisper-Base.GGUF"},
      {{".gguf"}, std::vector<std::string>{".gguf"}, std::nullopt},
      {{"a.gguf", "b.gguf"}, std::vector<std::string>{"a.gguf", "b.gguf"}, std::nullopt},
      {{}, std::vector<std::string>{"a.gguf"}, std::nullopt},
      {{"a.gguf"}, std::vector<std::string>{"../a.gguf"}, std::nullopt},
      {{"a.gguf"}, std::nullopt, std::nullopt},
      {{"a.gguf"}, std::vector<std::string>{"a.gguf.part"}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto id = "m" + std::to_string(n++);
    make_model(id, c.present, c.listed);
    const auto found = find_model_gguf(root(), id);
    if (c.found) {
      EXPECT_EQ(found, root() / id / *c.found) << id;
    } else {
      EXPECT_EQ(found, std::nullopt) << id;
    }
  }
}

TEST_F(InstalledModels, InstalledTestFollowsTheRegistryArtifacts) {
  make_model("gguf-model", {"model.gguf"}, std::vector<std::string>{"model.gguf"});
  EXPECT_TRUE(is_model_installed(root(), "gguf-model", "windows", models_));
  fs::remove(root() / "gguf-model" / "model.gguf");
  EXPECT_FALSE(is_model_installed(root(), "gguf-model", "windows", models_));
  EXPECT_TRUE(is_model_installed(root(), "gguf-model", "android", models_)) << "no transcribe.cpp artifact there";

  make_model("onnx-model", {}, std::vector<std::string>{"model.onnx"});
  EXPECT_TRUE(is_model_installed(root(), "onnx-model", "windows", models_));
  make_model("unregistered", {}, std::vector<std::string>{});
  EXPECT_TRUE(is_model_installed(root(), "unregistered", "windows", models_));

  make_model("no-marker", {"model.gguf"}, std::nullopt);
  EXPECT_FALSE(is_model_installed(root(), "no-marker", "windows", models_));
  EXPECT_FALSE(is_marker_present(root(), "no-marker"));
  EXPECT_FALSE(is_model_installed(dir_.path() / "nowhere", "gguf-model", "windows", models_));
}

}  // namespace
}  // namespace zuvo::stt_core::manager
