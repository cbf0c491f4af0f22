// The model exports as an outside caller uses them: bound by name through dlopen, every answer
// handed back to zuvo_stt_string_free, downloads served by the loopback fake cloud.
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/digest.h"
#include "stt-core/manager/test_archive.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"
#include "zuvo_stt_ffi.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using TextFree = void (*)(char*);
using TextExport = char* (*)(const char*);
using ProgressExport = char* (*)(const char*, ZuvoSttProgressCallback, void*);
using NoArgExport = char* (*)();

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Progress {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  static void record(std::uint64_t done, std::uint64_t total, void* user) {
    static_cast<Progress*>(user)->calls.emplace_back(done, total);
  }
};

class ModelExports : public ::testing::Test {
 protected:
  // Loaded once and kept, as the hub keeps it: unloading a library whose dependencies hold
  // thread-local data trips LeakSanitizer's exit scan.
  static void* library() {
    static void* const handle = dlopen(ZUVO_STT_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
  }

  void SetUp() override {
    handle_ = library();
    ASSERT_NE(handle_, nullptr) << dlerror();
    free_ = bind<TextFree>("zuvo_stt_string_free");
    download_ = bind<ProgressExport>("zuvo_stt_download");
    download_aux_ = bind<ProgressExport>("zuvo_stt_download_aux");
    install_from_blobs_ = bind<TextExport>("zuvo_stt_install_from_blob_dir");
    installed_models_ = bind<TextExport>("zuvo_stt_installed_models");
    mirror_manifest_ = bind<NoArgExport>("zuvo_stt_mirror_manifest");
    for (void* f : {reinterpret_cast<void*>(free_), reinterpret_cast<void*>(download_),
                    reinterpret_cast<void*>(download_aux_), reinterpret_cast<void*>(install_from_blobs_),
                    reinterpret_cast<void*>(installed_models_), reinterpret_cast<void*>(mirror_manifest_)}) {
      ASSERT_NE(f, nullptr);
    }
    cloud_.route("GET", "/whisper-small-Q8_0.gguf", [this](const zuvo::testing::FakeRequest&) {
      return zuvo::testing::FakeResponse{200, {}, gguf_};
    });
    cloud_.route("GET", "/vad.onnx", [](const zuvo::testing::FakeRequest&) {
      return zuvo::testing::FakeResponse{200, {}, "vad"};
    });
  }
  template <class F>
  F bind(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

  std::string take(char* answer) {
    EXPECT_NE(answer, nullptr);
    if (answer == nullptr) return {};
    std::string text = answer;
    free_(answer);
    return text;
  }

  // A manifest of one windows entry for a registry model, served by the fake cloud.
  Json small_manifest(std::optional<std::string> sha256 = std::nullopt) const {
    Json file = {{"url", cloud_.base_url() + "/whisper-small-Q8_0.gguf"}};
    if (sha256) file["sha256"] = *sha256;
    return {{"entries", Json::array({{{"modelId", "whisper-small"},
                                       {"platform", "windows"},
                                       {"engineId", "transcribe.cpp"},
                                       {"files", Json::array({file})}}})}};
  }

  std::string download(const Json& request, Progress* progress = nullptr) {
    return take(download_(request.dump().c_str(), progress ? &Progress::record : nullptr, progress));
  }

  static std::string error_answer(std::string_view kind, std::string_view message) {
    return Json{{"error", {{"kind", kind}, {"message", message}}}, {"ok", false}}.dump();
  }

  void* handle_ = nullptr;
  TextFree free_ = nullptr;
  ProgressExport download_ = nullptr;
  ProgressExport download_aux_ = nullptr;
  TextExport install_from_blobs_ = nullptr;
  TextExport installed_models_ = nullptr;
  NoArgExport mirror_manifest_ = nullptr;
  zuvo::testing::TempDir dir_;
  // Plain HTTP: the library trusts only the system's roots, which the loopback certificate is not in.
  zuvo::testing::FakeCloud cloud_;
  std::string gguf_ = std::string(200'000, 'g');
};

TEST_F(ModelExports, DownloadInstallsReportsProgressAndIsListed) {
  const auto root = dir_.path() / "Models";
  Progress progress;
  const auto digest = zuvo::base::sha256_hex(gguf_);
  const auto answer = download({{"modelId", "whisper-small"}, {"platform", "windows"},
                                {"destDir", root.string()}, {"manifest", small_manifest(digest)}},
                               &progress);
  const Json expected = {{"ok", true},
                         {"result",
                          {{"files", Json::array({{{"name", "whisper-small-Q8_0.gguf"}, {"sha256", digest}}})},
                           {"installedPath", (root / "whisper-small").string()},
                           {"sha256", digest}}}};
  EXPECT_EQ(answer, expected.dump());
  EXPECT_EQ(read_all(root / "whisper-small" / "whisper-small-Q8_0.gguf"), gguf_);
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back(), std::make_pair(std::uint64_t{200'000}, std::uint64_t{200'000}));

  const auto listing = Json::parse(take(installed_models_(root.c_str())));
  ASSERT_TRUE(listing["ok"].get<bool>());
  ASSERT_EQ(listing["result"].size(), 20u);
  for (const auto& element : listing["result"]) {
    if (element["modelId"] == "whisper-small") {
      EXPECT_EQ(element, (Json{{"installed", true}, {"modelId", "whisper-small"},
                               {"path", (root / "whisper-small").string()}}));
    } else {
      EXPECT_EQ(element["installed"], false) << element;
      EXPECT_TRUE(element["path"].is_null());
    }
  }
  // Without its model file the model is no longer installed, although its marker stays.
  fs::remove(root / "whisper-small" / "whisper-small-Q8_0.gguf");
  EXPECT_EQ(take(installed_models_(root.c_str())).find(R"("installed":true)"), std::string::npos);
}

TEST_F(ModelExports, RequestsRefusedBeforeAnythingIsWritten) {
  const auto root = dir_.path() / "Untouched";
  const auto dest = root.string();
  struct Case {
    Json request;
    std::string answer;
  };
  const Case cases[] = {
      {{{"destDir", dest}}, error_answer("ModelMissing", "unknown model: ")},
      {Json::array({"whisper-small"}), error_answer("ModelMissing", "unknown model: ")},
      {{{"modelId", "sensevoice-small"}, {"platform", "windows"}, {"destDir", dest}, {"acceptedLicenses", {1, "x"}}},
       error_answer("LicenseNotAccepted",
                    "license not accepted for sensevoice-small (LicenseRef-FunASR-Model) \u2014 pass acceptedLicenses")},
      {{{"modelId", "sensevoice-small"}, {"platform", "nowhere"}, {"destDir", dest},
        {"acceptedLicenses", {1, "sensevoice-small"}}},
       error_answer("ModelMissing", "no mirror manifest entry for sensevoice-small on nowhere")},
      {{{"modelId", "whisper-base"}, {"platform", 7}, {"destDir", dest}, {"manifest", nullptr}},
       error_answer("ModelMissing", "no mirror manifest entry for whisper-base on ")},
      {{{"modelId", "whisper-base"}, {"platform", "linux"}, {"engineId", "none"}, {"destDir", dest}},
       error_answer("ModelMissing", "no mirror manifest entry for whisper-base on linux")},
  };
  for (const auto& c : cases) EXPECT_EQ(download(c.request), c.answer) << c.request;

  const auto bad = Json::parse(download({{"modelId", "whisper-base"}, {"destDir", dest}, {"manifest", Json::object()}}));
  EXPECT_EQ(bad["error"]["kind"], "InvalidArgument");
  EXPECT_TRUE(bad["error"]["message"].get<std::string>().starts_with("bad manifest: ")) << bad;

  EXPECT_EQ(take(download_(nullptr, nullptr, nullptr)), error_answer("InvalidArgument", "null string argument"));
  EXPECT_TRUE(take(download_("{", nullptr, nullptr)).starts_with(R"({"error":{"kind":"InvalidArgument")"));
  EXPECT_EQ(take(install_from_blobs_(R"({"modelId":5,"destDir":[],"manifest":{}})")),
            error_answer("InvalidArgument", "srcDir is required"));
  EXPECT_EQ(take(download_aux_(Json{{"auxId", "$comment"}, {"destDir", dest}}.dump().c_str(), nullptr, nullptr)),
            error_answer("ModelMissing", "no mirror manifest entry for $comment on aux"));
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(ModelExports, InstallFromBlobFolder) {
  const auto blobs = dir_.path() / "blobs";
  fs::create_directories(blobs);
  zuvo::stt_core::manager::test::write_tar(blobs / "pack.tar.gz", {{"model.gguf", "weights"}, {"vocab.txt", "v"}},
                                           true);
  const Json manifest = {{"entries", Json::array({{{"modelId", "parakeet-ultra"},
                                                   {"platform", "windows"},
                                                   {"files", Json::array({{{"url", "https://mirror.invalid/a/pack.tar.gz"},
                                                                           {"extract", true}}})}}})}};
  const auto root = dir_.path() / "Models";
  const Json request = {{"modelId", "parakeet-ultra"}, {"platform", "windows"}, {"engineId", "transcribe.cpp"},
                        {"srcDir", blobs.string()}, {"destDir", root.string()}, {"manifest", manifest}};
  const auto answer = Json::parse(take(install_from_blobs_(request.dump().c_str())));
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer;
  const auto digest = zuvo::base::sha256_hex(read_all(blobs / "pack.tar.gz"));
  EXPECT_EQ(answer["result"]["files"], Json::array({{{"name", "pack.tar.gz"}, {"sha256", digest}}}));
  EXPECT_EQ(answer["result"]["sha256"], digest);
  EXPECT_EQ(read_all(root / "parakeet-ultra" / "model.gguf"), "weights");
  EXPECT_TRUE(fs::exists(blobs / "pack.tar.gz"));

  auto missing = Json::parse(take(install_from_blobs_(
      Json{{"modelId", "parakeet-ultra"}, {"platform", "windows"}, {"srcDir", (dir_.path() / "none").string()},
           {"destDir", root.string()}, {"manifest", manifest}}.dump().c_str())));
  EXPECT_EQ(missing["error"]["kind"], "Io");
  EXPECT_EQ(read_all(root / "parakeet-ultra" / "model.gguf"), "weights") << "a failed re-install keeps the old one";
}

TEST_F(ModelExports, DownloadFailuresAnswerTheirKinds) {
  const auto root = dir_.path() / "Models";
  const auto mismatch = Json::parse(download({{"modelId", "whisper-small"}, {"platform", "windows"},
                                              {"destDir", root.string()},
                                              {"manifest", small_manifest(std::string(64, 'A'))}}));
  EXPECT_EQ(mismatch["error"]["kind"], "HashMismatch");
  EXPECT_FALSE(fs::exists(root / "whisper-small"));

  zuvo::testing::FakeCloud tls_cloud{{.tls = true}};
  Json manifest = small_manifest();
  manifest["entries"][0]["files"][0]["url"] = tls_cloud.base_url() + "/whisper-small-Q8_0.gguf";
  const auto untrusted = Json::parse(download(
      {{"modelId", "whisper-small"}, {"platform", "windows"}, {"destDir", root.string()}, {"manifest", manifest}}));
  EXPECT_EQ(untrusted["error"]["kind"], "Io");
  EXPECT_TRUE(untrusted["error"]["message"].get<std::string>().starts_with("http error fetching https://127.0.0.1"))
      << untrusted;
}

TEST_F(ModelExports, AuxiliaryDownload) {
  const auto root = dir_.path() / "Models";
  const Json manifest = {{"entries", Json::array()},
                         {"auxiliary", {{"vad", {{"url", cloud_.base_url() + "/vad.onnx"}}}}}};
  Progress progress;
  const auto answer = take(download_aux_(Json{{"auxId", "vad"}, {"destDir", root.string()}, {"manifest", manifest}}
                                             .dump()
                                             .c_str(),
                                         &Progress::record, &progress));
  EXPECT_EQ(answer, Json({{"ok", true}, {"result", {{"installedPath", (root / "auxiliary" / "vad.onnx").string()}}}}).dump());
  EXPECT_EQ(read_all(root / "auxiliary" / "vad.onnx"), "vad");
  EXPECT_EQ(progress.calls.back(), std::make_pair(std::uint64_t{3}, std::uint64_t{3}));
}

TEST_F(ModelExports, ListingAndManifestNeedNoFolder) {
  EXPECT_EQ(take(installed_models_(nullptr)), error_answer("InvalidArgument", "null string argument"));
  const auto listing = Json::parse(take(installed_models_((dir_.path() / "none").c_str())));
  ASSERT_EQ(listing["result"].size(), 20u);
  EXPECT_EQ(listing["result"][0], (Json{{"installed", false}, {"modelId", "whisper-large-v3-turbo"}, {"path", nullptr}}));

  const auto text = take(mirror_manifest_());
  EXPECT_TRUE(text.starts_with(R"({"ok":true,"result":{"$comment":")")) << text.substr(0, 80);
  const auto manifest = Json::parse(text)["result"];
  EXPECT_EQ(manifest["entries"].size(), 27u);
  EXPECT_TRUE(manifest["auxiliary"].contains("$comment"));
  EXPECT_EQ(manifest["auxiliary"].size(), 5u);
  EXPECT_TRUE(manifest["entries"][0]["notes"].is_string());
}

}  // namespace
