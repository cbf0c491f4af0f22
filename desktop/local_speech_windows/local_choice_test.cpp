#include "desktop/local_speech_windows/local_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;

ModelDescriptor model(std::string id, std::vector<std::string> languages, std::uint32_t size_mb) {
  ModelDescriptor d;
  d.id = std::move(id);
  d.languages = std::move(languages);
  d.size_mb = size_mb;
  d.ram_mb = 900;
  d.min_ram_gb = 8.0;
  d.params_m = 39.5;
  return d;
}

std::vector<std::string> ids_of(const std::vector<ChoiceCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(c.model_id);
  return out;
}

TEST(LocalChoice, CatalogueCandidateCarriesItsFigures) {
  auto whisper = model("whisper-large", {}, 3100);
  whisper.broad_coverage = true;
  const std::vector<std::string> listed = {"whisper-large"};

  ChoiceCandidate expected;
  expected.min_ram_gb = 8.0;
  expected.download_bytes = 3'100'000'000ULL;  // beyond 32 bits
  expected.model_id = "whisper-large";
  expected.ram_mb = 900;
  expected.params_m = 39.5;
  expected.available_on_platform = true;
  expected.licence_accepted = true;
  expected.listed = true;
  expected.broad_coverage = true;
  expected.covers_user_language = true;
  EXPECT_EQ(candidate_from_descriptor(whisper, listed, "ja-JP"), expected);
}

TEST(LocalChoice, LanguageFlagOnlyForListedModelsWithATag) {
  const std::vector<std::string> listed = {"de-model", "en-model"};
  const std::vector<ModelDescriptor> catalogue = {model("de-model", {"de"}, 100),
                                                  model("en-model", {"en"}, 100),
                                                  model("not-listed", {"de"}, 1)};
  auto with_tag = local_choice_candidates(catalogue, {}, std::nullopt, listed, {}, "de-AT");
  ASSERT_EQ(with_tag.size(), 3u);
  EXPECT_TRUE(with_tag[0].covers_user_language);
  EXPECT_FALSE(with_tag[1].covers_user_language);
  EXPECT_FALSE(with_tag[2].covers_user_language);
  EXPECT_FALSE(with_tag[2].listed);

  auto without_tag = local_choice_candidates(catalogue, {}, std::nullopt, listed, {}, std::nullopt);
  EXPECT_FALSE(without_tag[0].covers_user_language);
}

TEST(LocalChoice, IdOnlyCandidatesFollowForRankedAndPinnedModels) {
  const std::vector<ModelDescriptor> catalogue = {model("a", {"en"}, 10), model("b", {}, 20)};
  const std::vector<std::string> ranked = {"b", "pending-1", "gone", "a"};
  const std::vector<std::string> pending = {"pending-1", "pinned-pending"};

  auto candidates =
      local_choice_candidates(catalogue, ranked, "pinned-pending", {}, pending, std::nullopt);
  EXPECT_THAT(ids_of(candidates), ElementsAre("a", "b", "pending-1", "gone", "pinned-pending"));

  ChoiceCandidate pending_one;
  pending_one.model_id = "pending-1";
  pending_one.available_on_platform = true;
  EXPECT_EQ(candidates[2], pending_one);
  ChoiceCandidate gone;
  gone.model_id = "gone";
  gone.licence_accepted = true;
  EXPECT_EQ(candidates[3], gone);

  // A pinned model already carried is not added again.
  EXPECT_THAT(ids_of(local_choice_candidates(catalogue, ranked, "gone", {}, pending, std::nullopt)),
              ElementsAre("a", "b", "pending-1", "gone"));
}

TEST(LocalChoice, StateFromTheRoutersAnswer) {
  const std::vector<ModelDescriptor> catalogue = {model("a", {"en"}, 10)};
  const std::vector<std::string> listed = {"a"};
  Json answer =
      Json::parse(R"({"mode": "pinned", "primary": {"modelId": "z"}, "ranked": ["a", "z"]})");

  auto state = local_choice_state(answer, catalogue, listed, {}, "p", 15.5, "extra", "en-GB");
  EXPECT_EQ(state.mode, "pinned");
  EXPECT_THAT(state.ranked_ids, ElementsAre("z", "a"));
  EXPECT_THAT(ids_of(state.candidates), ElementsAre("a", "z", "p"));
  EXPECT_TRUE(state.candidates[0].covers_user_language);
  EXPECT_FALSE(state.picked_model);
  EXPECT_EQ(state.pinned_model, "p");
  EXPECT_EQ(state.extra_model_id, "extra");
  EXPECT_TRUE(state.has_extra_model_id);
  EXPECT_EQ(state.ram_gb, 15.5);
  EXPECT_EQ(state.os_version, 0u);

  auto bare = local_choice_state(Json::parse(R"({"mode": 4})"), catalogue, listed, {}, std::nullopt,
                                 8.0, std::nullopt, std::nullopt);
  EXPECT_EQ(bare.mode, "auto");
  EXPECT_FALSE(bare.has_extra_model_id);
  EXPECT_FALSE(bare.candidates[0].covers_user_language);
}

TEST(LocalChoice, ShortStateCarriesTheCallersValues) {
  const std::vector<ModelDescriptor> catalogue = {model("a", {"en"}, 10)};
  const std::vector<std::string> ranked = {"x", "a"};
  const std::vector<std::string> listed = {"a"};
  const std::vector<std::string> pending = {"x"};
  auto state =
      short_local_choice_state("auto", catalogue, ranked, listed, pending, 4.0, {"m1", "m2"});
  EXPECT_EQ(state.text, "auto");
  EXPECT_THAT(state.ranked_ids, ElementsAre("x", "a"));
  EXPECT_THAT(ids_of(state.candidates), ElementsAre("a", "x"));
  EXPECT_TRUE(state.candidates[0].listed);
  EXPECT_FALSE(state.candidates[0].covers_user_language);
  EXPECT_TRUE(state.candidates[1].available_on_platform);
  EXPECT_THAT(state.model_ids, ElementsAre("m1", "m2"));
  EXPECT_EQ(state.ram_gb, 4.0);
  EXPECT_EQ(state.os_version, 0u);
  EXPECT_TRUE(state.flag);
}

}  // namespace
}  // namespace zuvo::desktop::local_speech_windows
