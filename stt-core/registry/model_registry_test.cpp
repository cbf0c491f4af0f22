#include "stt-core/registry/model_registry.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace zuvo::stt_core::registry {
namespace {

TEST(ModelRegistry, BuiltInDocumentHoldsTwentyModelsWithTheirLicences) {
  const auto& models = registry_models();
  ASSERT_EQ(models.size(), 20u);
  EXPECT_EQ(&models, &registry_models()) << "built once";
  std::vector<std::string> review;
  for (const auto& m : models) {
    EXPECT_FALSE(m.license.spdx.empty()) << m.id;
    EXPECT_FALSE(m.artifacts.empty()) << m.id;
    if (m.license.review_required) review.push_back(m.id);
    EXPECT_EQ(std::count_if(models.begin(), models.end(), [&](const auto& o) { return o.id == m.id; }), 1) << m.id;
  }
  EXPECT_EQ(review, (std::vector<std::string>{"sensevoice-small", "nemotron-3.5-asr-streaming-0.6b",
                                              "fun-asr-nano-2512"}));
  const auto* sense = find_model(models, "sensevoice-small");
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense->license.spdx, "LicenseRef-FunASR-Model");
  EXPECT_EQ(find_model(models, "Sensevoice-small"), nullptr);
}

TEST(ModelRegistry, ReaderSkipsWhatItCannotUse) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {
      {R"({"models":[{"id":"a"},{"id":3},{"name":"b"},"c",{"id":"d","license":[],"artifacts":{}}]})", 2},
      {R"([{"id":"a","artifacts":[{"platform":"windows"},7]}])", 1},
      {R"({"schemaVersion":2})", 0},
      {R"({"models":{}})", 0},
      {R"(17)", 0},
  };
  for (const auto& c : cases) {
    auto read = read_model_registry(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(read->size(), c.count) << c.text;
  }
  auto artifact = read_model_registry(R"([{"id":"a","license":{"spdx":"X","reviewRequired":"yes"},
      "artifacts":[{"platform":"windows","engine":"e","sha256":null,"variant":"v.gguf"},7]}])");
  ASSERT_TRUE(artifact.has_value());
  const auto& a = (*artifact)[0];
  EXPECT_EQ(a.license.spdx, "X");
  EXPECT_FALSE(a.license.review_required) << "a non-boolean counts as false";
  ASSERT_EQ(a.artifacts.size(), 1u);
  EXPECT_EQ(a.artifacts[0].variant, "v.gguf");
  EXPECT_EQ(a.artifacts[0].sha256, std::nullopt);
  EXPECT_FALSE(read_model_registry("{").has_value());
}

}  // namespace
}  // namespace zuvo::stt_core::registry
