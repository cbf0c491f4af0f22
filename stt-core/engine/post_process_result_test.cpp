#include "stt-core/engine/post_process_result.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::stt_core::engine {
namespace {

TEST(PostProcessResultWriter, OutcomeCombinations) {
  EXPECT_EQ(write_script_conversion_outcome({}).dump(), R"({"requested":"off","status":"off"})");
  EXPECT_EQ(write_script_conversion_outcome({"toSimplified", "notApplied", "languageUnknown"}).dump(),
            R"({"reason":"languageUnknown","requested":"toSimplified","status":"notApplied"})");
  EXPECT_EQ(write_script_conversion_outcome({"toTraditional", "applied", std::nullopt}).dump(),
            R"({"requested":"toTraditional","status":"applied"})");
}

TEST(PostProcessResultWriter, OutputLanguageOnlyWhenPresent) {
  EXPECT_EQ(write_post_process_result({"", std::nullopt, {}}).dump(),
            R"({"scriptConversionOutcome":{"requested":"off","status":"off"},"text":""})");
  EXPECT_EQ(write_post_process_result({"\xe4\xbd\xa0\xe5\xa5\xbd", "zh",
                                       {"toSimplified", "applied", std::nullopt}})
                .dump(-1, ' ', false),
            "{\"outputLanguage\":\"zh\",\"scriptConversionOutcome\":{\"requested\":"
            "\"toSimplified\",\"status\":\"applied\"},\"text\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}");
}

}  // namespace
}  // namespace zuvo::stt_core::engine
