#include "stt-core/manager/default_mirror_manifest.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stt-core/manager/file_names.h"
#include "stt-core/manager/manifest.h"
#include "stt-core/manager/staged_install.h"
#include "stt-core/registry/model_registry.h"

namespace zuvo::stt_core::manager {
namespace {

bool is_lower_hex_digest(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

class DefaultMirrorManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto read = read_mirror_manifest_text(default_mirror_manifest_text());
    ASSERT_TRUE(read.has_value()) << read.error();
    manifest_ = std::move(*read);
  }
  MirrorManifest manifest_;
};

TEST_F(DefaultMirrorManifest, IsTheWholeDocumentWithItsLineEnd) {
  const auto text = default_mirror_manifest_text();
  EXPECT_EQ(text.size(), 19'919u);
  EXPECT_TRUE(text.ends_with("}\r\n"));
  const auto doc = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"$comment", "entries", "auxiliary"}));
  EXPECT_TRUE(doc["auxiliary"].contains("$comment"));
}

TEST_F(DefaultMirrorManifest, EntriesAndComponentsHaveTheirShape) {
  ASSERT_EQ(manifest_.entries.size(), 27u);
  std::set<std::string> components;
  for (const auto& [id, aux] : manifest_.auxiliary) components.insert(id);
  EXPECT_EQ(components, (std::set<std::string>{"silero-vad", "pyannote-segmentation-3.0-int8",
                                               "3dspeaker-campplus-sv-zh-en-advanced",
                                               "lang-id-voxlingua107-ecapa"}));
  int fixed = 0, archives = 0, windows = 0;
  for (const auto& e : manifest_.entries) {
    SCOPED_TRACE(e.model_id + " " + e.platform);
    ASSERT_EQ(e.files.size(), 1u);
    ASSERT_TRUE(e.engine_id.has_value());
    EXPECT_TRUE(e.notes.has_value());
    const auto& f = e.files[0];
    EXPECT_TRUE(f.url.starts_with("https://"));
    EXPECT_EQ(f.url.find("/blob/"), std::string::npos);
    if (f.sha256) {
      EXPECT_TRUE(is_lower_hex_digest(*f.sha256));
      ++fixed;
    }
    if (f.extract) {
      ++archives;
      EXPECT_FALSE(f.dest.has_value());
      EXPECT_TRUE(f.url.ends_with(".tar.bz2"));
    } else {
      EXPECT_EQ(f.dest, url_last_segment(f.url));
    }
    if (e.platform == "windows") {
      ++windows;
      EXPECT_EQ(e.engine_id, "transcribe.cpp");
      EXPECT_TRUE(f.url.ends_with("-Q8_0.gguf"));
      EXPECT_NE(f.url.find("/resolve/"), std::string::npos);
      EXPECT_TRUE(f.sha256.has_value());
    }
  }
  EXPECT_EQ(fixed, 18);
  EXPECT_EQ(archives, 9);
  EXPECT_EQ(windows, 17);
  int aux_fixed = 0;
  for (const auto& [id, aux] : manifest_.auxiliary) aux_fixed += aux.sha256.has_value() ? 1 : 0;
  EXPECT_EQ(aux_fixed, 1);
  EXPECT_FALSE(manifest_.auxiliary.at("silero-vad").extract);
  EXPECT_TRUE(manifest_.auxiliary.at("pyannote-segmentation-3.0-int8").extract);
}

TEST_F(DefaultMirrorManifest, TheFirstEntryWinsAndTheEngineTellsApart) {
  const auto* any = find_manifest_entry(manifest_, "whisper-base", "linux", std::nullopt);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->engine_id, "whisper.cpp");
  const auto* sherpa = find_manifest_entry(manifest_, "whisper-base", "linux", "sherpa-onnx");
  ASSERT_NE(sherpa, nullptr);
  EXPECT_TRUE(sherpa->files[0].url.ends_with("/sherpa-onnx-whisper-base.tar.bz2"));
  EXPECT_EQ(find_manifest_entry(manifest_, "whisper-base", "windows", "whisper.cpp"), nullptr);
}

// Both built-in documents describe the same models: every entry names a registry model with an
// artifact for its platform and engine, and the two agree on names and digests.
TEST_F(DefaultMirrorManifest, AgreesWithTheModelRegistry) {
  const auto& models = registry::registry_models();
  std::set<std::tuple<std::string, std::string, std::string>> triples;
  std::set<std::string> with_entry;
  for (const auto& e : manifest_.entries) {
    SCOPED_TRACE(e.model_id + " " + e.platform + " " + *e.engine_id);
    EXPECT_TRUE(triples.insert({e.model_id, e.platform, *e.engine_id}).second) << "triple twice";
    with_entry.insert(e.model_id);
    const auto* model = registry::find_model(models, e.model_id);
    ASSERT_NE(model, nullptr);
    const auto artifact = std::find_if(model->artifacts.begin(), model->artifacts.end(), [&](const auto& a) {
      return a.platform == e.platform && a.engine == *e.engine_id;
    });
    ASSERT_NE(artifact, model->artifacts.end());
    const auto& f = e.files[0];
    if (f.dest) {
      EXPECT_EQ(artifact->variant, f.dest);
    }
    if (artifact->sha256) {
      EXPECT_EQ(artifact->sha256, f.sha256);
    }
  }
  std::vector<std::string> without;
  for (const auto& m : models) {
    if (!with_entry.contains(m.id)) without.push_back(m.id);
  }
  EXPECT_EQ(without, (std::vector<std::string>{"omnilingual-ctc-1b", "parakeet-realtime-eou-120m", "firered-asr2"}));
}

}  // namespace
}  // namespace zuvo::stt_core::manager
