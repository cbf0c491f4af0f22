#include "desktop/local_speech_windows/model_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr EngineAvailability kAllEngines{true, true, true};

Json artifact(std::string engine, std::string status = "recommended") {
  return {{"engine", std::move(engine)},
          {"platform", "windows"},
          {"status", std::move(status)},
          {"sizeMB", 142},
          {"ramMB", 600},
          {"minRamGB", 4}};
}

Json file(std::string name) {
  return {{"url", "https://models.invalid/m/" + name + "?v=2"}, {"dest", name}};
}

Json entry(std::string id, std::optional<std::string> engine = std::nullopt) {
  Json e = {{"modelId", std::move(id)}, {"platform", "windows"}, {"files", {file("model.bin")}}};
  if (engine) e["engineId"] = *engine;
  return e;
}

Json model(std::string id, Json artifacts) {
  return {{"id", std::move(id)}, {"artifacts", std::move(artifacts)}, {"languages", {"en"}}};
}

std::vector<std::string> ids(const std::vector<CatalogueEntry>& catalogue) {
  std::vector<std::string> out;
  for (const auto& e : catalogue) out.push_back(e.descriptor.id);
  return out;
}

TEST(MirrorFileEntry, NeedsTextUrlAndDest) {
  auto full = read_mirror_file_entry(Json{{"url", "https://h.invalid/a/b/tokens.txt#x"},
                                          {"dest", "sub/tokens.txt"},
                                          {"sha256", "ab"},
                                          {"extract", true}});
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (ModelFileEntry{"https://h.invalid/a/b/tokens.txt#x", "tokens.txt",
                                   "sub/tokens.txt", "ab", true}));
  auto plain = read_mirror_file_entry(Json{{"url", "m.onnx"}, {"dest", "m.onnx"}, {"sha256", 5}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->file_name, "m.onnx");
  EXPECT_FALSE(plain->sha256);
  EXPECT_FALSE(plain->extract);

  EXPECT_FALSE(read_mirror_file_entry(Json{{"url", "u"}}));
  EXPECT_FALSE(read_mirror_file_entry(Json{{"url", 1}, {"dest", "d"}}));
  EXPECT_FALSE(read_mirror_file_entry(Json::array({"u", "d"})));
}

TEST(ModelCatalogue, ReadsADescriptorFromRegistryAndMirror) {
  Json registry = {
      {"models",
       {{{"id", "parakeet-tdt"},
         {"displayName", "Parakeet"},
         {"family", "parakeet"},
         {"paramsM", 600},
         {"languages", {"en", "de", 7, "fr"}},
         {"artifacts", {artifact("transcribe.cpp")}},
         {"license", {{"attributionRequired", true}, {"attribution", "By Someone"}}}}}}};
  Json lang_id = {
      {"url", "https://models.invalid/langid.tar.bz2"}, {"dest", "langid"}, {"extract", true}};
  Json mirror = {{"entries", {entry("parakeet-tdt")}},
                 {"auxiliary", {{"lang-id-voxlingua107-ecapa", lang_id}}}};

  auto catalogue = read_model_catalogue(registry, mirror, kAllEngines);
  ASSERT_EQ(catalogue.size(), 1u);
  const auto& d = catalogue[0].descriptor;
  EXPECT_TRUE(catalogue[0].licence_accepted);
  EXPECT_EQ(d.min_ram_gb, 4.0);
  EXPECT_EQ(d.display_name, "Parakeet");
  EXPECT_EQ(d.engine, "transcribe.cpp");
  EXPECT_EQ(d.family, "parakeet");
  EXPECT_THAT(d.languages, ElementsAre("en", "de", "fr"));
  EXPECT_EQ(d.language_summary, "3 languages");
  ASSERT_EQ(d.files.size(), 1u);
  EXPECT_EQ(d.files[0].file_name, "model.bin");
  EXPECT_EQ(d.attribution, "By Someone");
  EXPECT_EQ(d.language_id_model, read_mirror_file_entry(lang_id));
  EXPECT_EQ(d.params_m, 600.0);
  EXPECT_EQ(d.size_mb, 142u);
  EXPECT_EQ(d.ram_mb, 600u);
  EXPECT_FALSE(d.broad_coverage);
}

TEST(ModelCatalogue, ChoosesTheFirstArtifactThatQualifies) {
  struct Case {
    const char* name;
    Json artifacts;
    EngineAvailability engines;
    Json entries;
    std::optional<std::string> engine;  // nothing: the model is skipped
  };
  Json gated = artifact("whisper.cpp");
  gated["gate"] = "beta";
  Json null_gate = artifact("whisper.cpp");
  null_gate["gate"] = nullptr;
  Json mac = artifact("whisper.cpp");
  mac["platform"] = "macos";
  Json no_engine = artifact("whisper.cpp");
  no_engine.erase("engine");
  Json no_files = entry("m");
  no_files["files"] = Json::array({{{"url", "only-url"}}});

  const Case cases[] = {
      {"experimental only",
       {artifact("whisper.cpp", "experimental")},
       kAllEngines,
       {entry("m")},
       std::nullopt},
      {"optional", {artifact("whisper.cpp", "optional")}, kAllEngines, {entry("m")}, "whisper.cpp"},
      {"engine flag clear, next one set",
       {artifact("whisper.cpp"), artifact("transcribe.cpp")},
       {false, false, true},
       {entry("m")},
       "transcribe.cpp"},
      {"unknown engine", {artifact("onnx-other")}, kAllEngines, {entry("m")}, std::nullopt},
      {"gated", {gated, artifact("sherpa-onnx")}, kAllEngines, {entry("m")}, "sherpa-onnx"},
      {"null gate counts as none", {null_gate}, kAllEngines, {entry("m")}, "whisper.cpp"},
      {"not windows", {mac}, kAllEngines, {entry("m")}, std::nullopt},
      {"engine not a text", {no_engine}, kAllEngines, {entry("m")}, std::nullopt},
      {"mirror entry for another engine",
       {artifact("whisper.cpp"), artifact("sherpa-onnx")},
       kAllEngines,
       {entry("m", "sherpa-onnx")},
       "sherpa-onnx"},
      {"mirror entry for another model",
       {artifact("whisper.cpp")},
       kAllEngines,
       {entry("x")},
       std::nullopt},
      {"first matching mirror entry has no valid file",
       {artifact("whisper.cpp")},
       kAllEngines,
       {no_files, entry("m")},
       std::nullopt},
      {"not an array", Json::object(), kAllEngines, {entry("m")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto catalogue = read_model_catalogue(Json::array({model("m", c.artifacts)}),
                                          Json{{"entries", c.entries}}, c.engines);
    if (!c.engine) {
      EXPECT_THAT(catalogue, IsEmpty());
    } else {
      ASSERT_EQ(catalogue.size(), 1u);
      EXPECT_EQ(catalogue[0].descriptor.engine, *c.engine);
    }
  }
}

TEST(ModelCatalogue, SkipsModelsWithoutATextIdOrInPreview) {
  Json preview = model("p", {artifact("whisper.cpp")});
  preview["lane"] = "preview";
  Json stable = model("s", {artifact("whisper.cpp")});
  stable["lane"] = "stable";
  Json no_id = model("", {artifact("whisper.cpp")});
  no_id["id"] = 12;
  Json mirror = {{"entries", {entry("p"), entry("s"), entry("12"), entry("a"), entry("b")}}};
  Json registry = {{"models",
                    {"junk", preview, model("a", {artifact("whisper.cpp")}), no_id, stable,
                     model("b", {artifact("sherpa-onnx")})}}};
  EXPECT_THAT(ids(read_model_catalogue(registry, mirror, kAllEngines)), ElementsAre("a", "s", "b"));

  EXPECT_THAT(read_model_catalogue(Json{{"models", "no"}}, mirror, kAllEngines), IsEmpty());
  EXPECT_THAT(read_model_catalogue(Json("text"), mirror, kAllEngines), IsEmpty());
  EXPECT_THAT(read_model_catalogue(registry, Json::array(), kAllEngines), IsEmpty());
}

TEST(ModelCatalogue, LanguageSummaryAndLanguageIdModel) {
  struct Case {
    Json coverage;  // null: absent
    Json languages;
    std::string engine;
    std::string summary;
    std::size_t codes;
    bool language_id;
    std::string family = "";
    bool broad = false;
  };
  const Case cases[] = {
      {nullptr, {"en"}, "transcribe.cpp", "English", 1, false},
      {"list", {"de"}, "whisper.cpp", "de", 1, false},
      {"list", {"de", "fr"}, "transcribe.cpp", "2 languages", 2, true},
      {nullptr, {"de", "fr", "it"}, "whisper.cpp", "3 languages", 3, false},
      {nullptr, Json::array(), "transcribe.cpp", "Many languages", 0, true},
      {nullptr, "en", "whisper.cpp", "Many languages", 0, false},
      {7, {"en"}, "whisper.cpp", "English", 1, false},  // not a text: a list
      {"whisper99", {"en"}, "transcribe.cpp", "99 languages", 0, true, "whisper", true},
      {"whisper99", {"en"}, "whisper.cpp", "99 languages", 0, false, "other", false},
      {"regional", {"en"}, "whisper.cpp", "Many languages", 0, false, "whisper", false},
  };
  Json lang_id = {{"url", "u/langid.bin"}, {"dest", "langid.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary + " " + c.engine);
    Json m = model("m", {artifact(c.engine)});
    m["languages"] = c.languages;
    if (!c.coverage.is_null()) m["coverage"] = c.coverage;
    if (!c.family.empty()) m["family"] = c.family;
    Json mirror = {{"entries", {entry("m")}},
                   {"auxiliary", {{"lang-id-voxlingua107-ecapa", lang_id}}}};
    auto catalogue = read_model_catalogue(Json::array({m}), mirror, kAllEngines);
    ASSERT_EQ(catalogue.size(), 1u);
    const auto& d = catalogue[0].descriptor;
    EXPECT_EQ(d.language_summary, c.summary);
    EXPECT_EQ(d.languages.size(), c.codes);
    EXPECT_EQ(d.language_id_model.has_value(), c.language_id);
    EXPECT_EQ(d.broad_coverage, c.broad);
  }
}

TEST(ModelCatalogue, NumbersAreClampedAndDefaulted) {
  struct Case {
    Json size_mb;
    std::uint32_t size;
  };
  const Case cases[] = {
      {1.9, 1},
      {-3, 0},
      {-0.5, 0},
      {0, 0},
      {4294967295ULL, 4294967295u},
      {4294967296ULL, 4294967295u},
      {1e12, 4294967295u},
      {"12", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size_mb.dump());
    Json a = artifact("whisper.cpp");
    a["sizeMB"] = c.size_mb;
    auto catalogue = read_model_catalogue(Json::array({model("m", {a})}),
                                          Json{{"entries", {entry("m")}}}, kAllEngines);
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0].descriptor.size_mb, c.size);
  }

  Json bare = {{"id", "m"},
               {"artifacts",
                {{{"engine", "whisper.cpp"},
                  {"platform", "windows"},
                  {"status", "optional"},
                  {"minRamGB", "8"}}}}};
  auto catalogue =
      read_model_catalogue(Json::array({bare}), Json{{"entries", {entry("m")}}}, kAllEngines);
  ASSERT_EQ(catalogue.size(), 1u);
  const auto& d = catalogue[0].descriptor;
  EXPECT_EQ(d.display_name, "m");
  EXPECT_EQ(d.family, "");
  EXPECT_FALSE(d.min_ram_gb);
  EXPECT_EQ(d.params_m, 0.0);
  EXPECT_EQ(d.ram_mb, 0u);
  EXPECT_FALSE(d.attribution);
  EXPECT_TRUE(catalogue[0].licence_accepted);
}

TEST(ModelCatalogue, LicenceReviewSplitsUsableFromPending) {
  struct Case {
    std::string id;
    Json license;  // null: absent
    bool accepted;
  };
  const Case cases[] = {
      {"plain", nullptr, true},
      {"no-review", {{"reviewRequired", false}, {"spdx", "CC-BY-NC-4.0"}}, true},
      {"odd-review", {{"reviewRequired", "yes"}, {"spdx", "CC-BY-NC-4.0"}}, true},
      {"nvidia",
       {{"reviewRequired", true}, {"spdx", "LicenseRef-NVIDIA-Open-Model-License"}},
       true},
      {"LicenseRef-NVIDIA-Open-Model-License", {{"reviewRequired", true}}, true},
      {"nc", {{"reviewRequired", true}, {"spdx", "CC-BY-NC-4.0"}}, false},
      {"unnamed", {{"reviewRequired", true}}, false},
  };
  Json registry = Json::array();
  Json entries = Json::array();
  std::vector<std::string> usable, pending;
  for (const auto& c : cases) {
    Json m = model(c.id, {artifact("sherpa-onnx")});
    if (!c.license.is_null()) m["license"] = c.license;
    registry.push_back(m);
    entries.push_back(entry(c.id));
    (c.accepted ? usable : pending).push_back(c.id);
  }
  Json mirror = {{"entries", entries}};

  auto catalogue = read_model_catalogue(registry, mirror, kAllEngines);
  ASSERT_EQ(catalogue.size(), std::size(cases));
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    EXPECT_EQ(catalogue[i].licence_accepted, cases[i].accepted) << cases[i].id;
  }
  std::vector<std::string> usable_ids;
  for (const auto& d : usable_models(registry, mirror, kAllEngines)) usable_ids.push_back(d.id);
  EXPECT_EQ(usable_ids, usable);
  EXPECT_EQ(licence_pending_model_ids(registry, mirror, kAllEngines), pending);
}

TEST(ModelCatalogue, AttributionOnlyWhenRequired) {
  Json registry = Json::array();
  const Json licences[] = {
      {{"attributionRequired", true}, {"attribution", "Credit A"}},
      {{"attributionRequired", false}, {"attribution", "Credit B"}},
      {{"attributionRequired", "true"}, {"attribution", "Credit C"}},
      {{"attributionRequired", true}},
  };
  Json entries = Json::array();
  for (std::size_t i = 0; i < std::size(licences); ++i) {
    Json m = model("m" + std::to_string(i), {artifact("whisper.cpp")});
    m["license"] = licences[i];
    registry.push_back(m);
    entries.push_back(entry("m" + std::to_string(i)));
  }
  auto catalogue = read_model_catalogue(registry, Json{{"entries", entries}}, kAllEngines);
  ASSERT_EQ(catalogue.size(), 4u);
  EXPECT_EQ(catalogue[0].descriptor.attribution, "Credit A");
  EXPECT_FALSE(catalogue[1].descriptor.attribution);
  EXPECT_FALSE(catalogue[2].descriptor.attribution);
  EXPECT_FALSE(catalogue[3].descriptor.attribution);
}

}  // namespace
}  // namespace zuvo::desktop::local_speech_windows
