#include "desktop/local_speech_windows/route_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(RouteRequest, AutomaticSelectionSendsTheSystemLanguages) {
  const std::vector<std::string> system = {"de-DE", "en_US"};
  EXPECT_EQ(route_request_json(" AUTO ", 15.6, system),
            Json::parse(R"({"selection": "auto", "platform": "windows", "ramGB": 15.6,
                            "installedModels": null,
                            "options": {"systemLanguages": ["de-DE", "en_US"]}})"));
  EXPECT_EQ(route_request_json("", 8, system)["selection"], "auto");
}

TEST(RouteRequest, ExplicitSelectionSendsNoSystemLanguages) {
  const std::vector<std::string> system = {"de-DE"};
  auto request = route_request_json("  [\"de\",\"fr\"] ", 8.0, system);
  EXPECT_EQ(request["selection"], "[\"de\",\"fr\"]");
  EXPECT_EQ(request["options"], Json::parse(R"({"systemLanguages": []})"));
}

TEST(RouteRequest, MemoryThatIsNotFiniteIsNull) {
  for (double ram :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(route_request_json("auto", ram, {})["ramGB"].is_null());
  }
}

TEST(RankedModelIds, PrimaryFirstThenRankedEachOnce) {
  EXPECT_THAT(ranked_model_ids(Json::parse(
                  R"({"primary": {"modelId": "b"}, "ranked": ["a", "b", 3, "c", "a", "B"]})")),
              ElementsAre("b", "a", "c", "B"));
  EXPECT_THAT(ranked_model_ids(Json::parse(R"({"primary": {"modelId": 1}, "ranked": ["a"]})")),
              ElementsAre("a"));
  EXPECT_THAT(ranked_model_ids(Json::parse(R"({"primary": "a", "ranked": {"x": "y"}})")),
              IsEmpty());
  EXPECT_THAT(ranked_model_ids(Json::array({"a"})), IsEmpty());
}

}  // namespace
}  // namespace zuvo::desktop::local_speech_windows
