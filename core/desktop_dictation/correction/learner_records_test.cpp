#include "core/desktop_dictation/correction/learner_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::core::desktop_dictation::correction {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

TEST(LearnerRecordsTest, ReadsAnObjectWithDefaultsAndUnknownKeys) {
  const auto request = read_request(json::parse(R"({
    "typed": "call Anya", "edited": "call Anja", "language": "en", "extra": [1, 2],
    "words": {"confirmed": [{"old": "anya", "new": "Anja", "count": 2, "replaced": false}]}
  })"));
  ASSERT_TRUE(request.has_value()) << request.error().message;
  EXPECT_EQ(request->typed, "call Anya");
  EXPECT_EQ(request->edited, "call Anja");
  EXPECT_EQ(request->raw, "");
  EXPECT_FALSE(request->spelling_checked);
  EXPECT_EQ(request->mode, LearnMode::offline);
  EXPECT_TRUE(request->words.refused.empty());
  ASSERT_EQ(request->words.confirmed.size(), 1u);
  EXPECT_EQ(request->words.confirmed[0], (Confirmed{"anya", "Anja", 2, false}));

  const auto empty = read_request(json::object());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, Request{});
}

TEST(LearnerRecordsTest, ReadsTheArrayForms) {
  const auto request = read_request(json::parse(R"(
    ["op-1", "typed", "raw", "edited", "en-GB", ["typed"], true,
     [["no"], ["gone"], ["Known"], [["a", "b", 7, true]]], "online"]
  )"));
  ASSERT_TRUE(request.has_value()) << request.error().message;
  EXPECT_EQ(request->operation_id, "op-1");
  EXPECT_EQ(request->raw, "raw");
  EXPECT_EQ(request->language, "en-GB");
  EXPECT_EQ(request->spelling_known, std::vector<std::string>{"typed"});
  EXPECT_TRUE(request->spelling_checked);
  EXPECT_EQ(request->mode, LearnMode::online);
  EXPECT_EQ(request->words.deleted, std::vector<std::string>{"gone"});
  EXPECT_EQ(request->words.confirmed.at(0), (Confirmed{"a", "b", 7, true}));

  const auto words = read_words(json::parse(R"([["no"], [], [], []])"));
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(words->refused, std::vector<std::string>{"no"});
}

TEST(LearnerRecordsTest, WrongTypesFail) {
  for (const char* text :
       {R"("text")", R"(42)", R"({"typed": 5})", R"({"spelling_checked": "yes"})", R"({"words": "none"})",
        R"({"words": {"confirmed": [{"old": "a", "new": "b", "count": -1, "replaced": false}]}})"}) {
    SCOPED_TRACE(text);
    const auto request = read_request(json::parse(text));
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error().code, "invalid_request");
  }
}

TEST(LearnerRecordsTest, ModeNamesBothVariantsWhenUnknown) {
  EXPECT_EQ(read_mode(json("online")).value(), LearnMode::online);
  EXPECT_EQ(read_mode(json("offline")).value(), LearnMode::offline);
  const auto unknown = read_mode(json("cloud"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_THAT(unknown.error().message, HasSubstr("`online`"));
  EXPECT_THAT(unknown.error().message, HasSubstr("`offline`"));
}

TEST(LearnerRecordsTest, SkipReasonNamesFollowTheirCodes) {
  EXPECT_EQ(skip_reason_name(SkipReason::rewrite), "rewrite");
  EXPECT_EQ(static_cast<int>(SkipReason::cleanup_introduced), 8);
  EXPECT_EQ(skip_reason_name(SkipReason::cleanup_introduced), "cleanup_introduced");
  EXPECT_EQ(skip_reason_name(SkipReason::not_word_like), "not_word_like");
}

TEST(LearnerRecordsTest, ResultWritesSnakeCaseKeysAndReasonNames) {
  LearnResult result;
  result.pairs.push_back({"Anya", "Anja", 3, true, true});
  result.reasons.push_back(SkipReason::case_only);
  EXPECT_EQ(codec::write_json(result),
            R"({"pairs":[{"old":"Anya","new":"Anja","count":3,"correction_ready":true,"not_case_variant":true}],)"
            R"("reasons":["case_only"]})");
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
