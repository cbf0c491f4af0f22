#include "core/text_rewrite/text_rewrite.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace zuvo::core::text_rewrite {
namespace {

using nlohmann::json;

json request(std::string operation, std::string text, json extra = json::object()) {
  json r = {
      {"policy", "textRewrite"}, {"operation", std::move(operation)}, {"text", std::move(text)}};
  for (auto& [key, value] : extra.items()) r[key] = value;
  return r;
}

// Pairs as arrays; a braced list of two-string lists would read as an object.
json pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
  json out = json::array();
  for (const auto& [a, b] : list) out.push_back(json::array({a, b}));
  return out;
}

struct Case {
  std::string name;
  json request;
  std::optional<json> answer;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RunTextRewrite : public ::testing::TestWithParam<Case> {};

TEST_P(RunTextRewrite, Answers) {
  const Case& c = GetParam();
  const auto answer = run_text_rewrite(c.request);
  ASSERT_EQ(answer.has_value(), c.answer.has_value()) << (answer ? answer->dump() : "none");
  if (answer) {
    EXPECT_EQ(*answer, *c.answer);
  }
}

json text_answer(std::string text) {
  return {{"text", std::move(text)}, {"needsClipboard", false}};
}
json online(std::string text, bool clipboard, bool clock) {
  return {{"text", std::move(text)}, {"needsClipboard", clipboard}, {"needsClock", clock}};
}
const std::optional<json> kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Refusals, RunTextRewrite,
    ::testing::Values(
        Case{"capital_policy",
             {{"policy", "TextRewrite"}, {"operation", "collapseSpaces"}, {"text", "a"}},
             kNone},
        Case{"no_policy", {{"operation", "collapseSpaces"}, {"text", "a"}}, kNone},
        Case{"not_an_object", json::array({"textRewrite"}), kNone},
        Case{"text_too_long", request("collapseSpaces", std::string(131'073, 'a')), kNone},
        Case{"text_missing", {{"policy", "textRewrite"}, {"operation", "collapseSpaces"}}, kNone},
        Case{"text_number", request("collapseSpaces", "a", {{"text", 5}}), kNone},
        Case{"unknown_operation", request("collapsespaces", "a"), kNone},
        Case{"same_length_operation", request("collapseSpacex", "a"), kNone},
        Case{"remove_fillers_null", request("collapseSpaces", "a", {{"removeFillers", nullptr}}),
             kNone},
        Case{"fuzzy_string", request("collapseSpaces", "a", {{"fuzzyEnabled", "true"}}), kNone},
        Case{"corrections_object", request("collapseSpaces", "a", {{"corrections", {{"a", "b"}}}}),
             kNone},
        Case{"pair_too_long",
             request("collapseSpaces", "a", {{"learned", pairs({{std::string(8193, 'a'), "b"}})}}),
             kNone},
        Case{"corrections_null", request("collapseSpaces", "a", {{"corrections", nullptr}}), kNone},
        Case{"corrections_bad_pair",
             request("collapseSpaces", "a", {{"corrections", json::array({json::array({"x"})})}}),
             kNone},
        Case{"snippets_three",
             request("collapseSpaces", "a",
                     {{"snippets", json::array({json::array({"a", "b", "c"})})}}),
             kNone},
        Case{"learned_number",
             request("collapseSpaces", "a", {{"learned", json::array({json::array({"a", 1})})}}),
             kNone},
        Case{"fillers_number", request("collapseSpaces", "a", {{"fillers", {1}}}), kNone},
        Case{"fillers_too_many",
             request("collapseSpaces", "a",
                     {{"fillers", json(std::vector<std::string>(2049, "x"))}}),
             kNone},
        Case{"filler_too_long",
             request("collapseSpaces", "a", {{"fillers", {std::string(8193, 'x')}}}), kNone},
        Case{"date_number", request("collapseSpaces", "a", {{"date", 1}}), kNone},
        Case{"clipboard_too_long",
             request("collapseSpaces", "a", {{"clipboard", std::string(262'145, 'c')}}), kNone},
        Case{"language_too_long", request("apply", "a", {{"language", std::string(129, 'e')}}),
             kNone},
        Case{"code_switching_null", request("apply", "a", {{"codeSwitching", nullptr}}), kNone},
        Case{"replace_without_to", request("replaceWord", "a", {{"from", "a"}}), kNone},
        Case{"terms_null", request("contextSwap", "a", {{"terms", nullptr}}), kNone},
        Case{"server_final_null", request("prepareOnlineSource", "a", {{"serverFinal", nullptr}}),
             kNone},
        Case{"smart_spacing_null", request("insertionSpacing", "a", {{"smartSpacing", nullptr}}),
             kNone},
        Case{"context_number", request("insertionSpacing", "a", {{"precedingContext", 1}}), kNone},
        Case{"context_swap_without_learner", request("contextSwap", "a"), kNone}));

INSTANTIATE_TEST_SUITE_P(
    Accepted, RunTextRewrite,
    ::testing::Values(
        Case{"text_at_limit", request("containsNoSpaceScript", std::string(131'072, 'a')),
             json{{"value", false}}},
        Case{"nulls_mean_absent",
             request("expand", "{{DATE}}", {{"date", nullptr}, {"language", 5}}), text_answer("")},
        Case{"date_empty", request("expand", "[{{DATE}}]", {{"date", ""}}), text_answer("[]")},
        Case{"expand_needs_clipboard", request("expand", "{{CLIPBOARD}}"),
             json{{"text", "{{CLIPBOARD}}"}, {"needsClipboard", true}}},
        Case{"collapse", request("collapseSpaces", " a  b . "), text_answer("a b.")},
        Case{"capitalize", request("capitalizeFirst", "1. \u00DF"), text_answer("1. SS")},
        Case{"strip_phantom", request("stripTrailingPhantom", "Thanks. Yeah."),
             text_answer("Thanks.")},
        Case{"replace_word", request("replaceWord", "Teh cat", {{"from", "teh"}, {"to", "the"}}),
             text_answer("the cat")},
        Case{"fuzzy",
             request("fuzzy", "kubernets", {{"learned", pairs({{"kubernetes", "Kubernetes"}})}}),
             text_answer("Kubernetes")},
        Case{"remove_own_fillers",
             request("removeFillers", "uh like so", {{"fillers", {" like\u200B", "", "  "}}}),
             text_answer("uh so")},
        Case{"thai", request("containsNoSpaceScript", "\u0E2A\u0E27\u0E31\u0E2A"),
             json{{"value", false}}},
        Case{"kana", request("containsNoSpaceScript", "abc\u3042"), json{{"value", true}}},
        Case{"hangul", request("containsNoSpaceScript", "\uD55C"), json{{"value", true}}},
        Case{"spacing",
             request("insertionSpacing", "hello there",
                     {{"precedingContext", "Hello."},
                      {"smartSpacing", true},
                      {"capitalizeAtSentenceStart", true}}),
             text_answer(" Hello there")},
        Case{"spacing_last",
             request("insertionSpacing", "there",
                     {{"lastInsertion", "Hi"},
                      {"smartSpacing", true},
                      {"capitalizeAtSentenceStart", true}}),
             text_answer(" there")}));

INSTANTIATE_TEST_SUITE_P(
    Apply, RunTextRewrite,
    ::testing::Values(
        Case{"snippet_wins",
             request("apply", "BRB.",
                     {{"snippets", pairs({{"brb", "back at {{TIME}}"}})},
                      {"removeFillers", true},
                      {"smartCapitalize", true},
                      {"corrections", pairs({{"back", "x"}})}}),
             text_answer("back at ")},
        Case{"snippet_clipboard",
             request("apply", "paste", {{"snippets", pairs({{"paste", "{{CLIPBOARD}}"}})}}),
             json{{"text", "{{CLIPBOARD}}"}, {"needsClipboard", true}}},
        Case{"empty_trigger", request("apply", " . ", {{"snippets", pairs({{"", "empty"}})}}),
             text_answer("empty")},
        Case{
            "english_strips_phantom",
            request("apply", "um, so done. yeah", {{"removeFillers", true}, {"language", "en-GB"}}),
            text_answer("so done.")},
        Case{"detected_only",
             request("apply", "um, so done. yeah",
                     {{"removeFillers", true}, {"detectedLanguage", "en"}}),
             text_answer("so done. yeah")},
        Case{"auto_detected",
             request(
                 "apply", "um so",
                 {{"removeFillers", true}, {"language", " AUTO "}, {"detectedLanguage", "EN_us"}}),
             text_answer("so")},
        Case{"code_switching",
             request("apply", "um er erm ah ahh uh",
                     {{"removeFillers", true}, {"language", "en"}, {"codeSwitching", true}}),
             text_answer("um er erm ah ahh")},
        Case{"list_without_english",
             request(
                 "apply", "um so",
                 {{"removeFillers", true}, {"language", "[de, fr]"}, {"detectedLanguage", "en"}}),
             text_answer("um so")},
        Case{"list_with_english",
             request(
                 "apply", "um so",
                 {{"removeFillers", true}, {"language", "[de, en]"}, {"detectedLanguage", "en"}}),
             text_answer("so")},
        Case{"list_detected_german",
             request(
                 "apply", "um so",
                 {{"removeFillers", true}, {"language", "[de, en]"}, {"detectedLanguage", "de"}}),
             text_answer("um so")},
        Case{"other_language",
             request("apply", "um so",
                     {{"removeFillers", true}, {"language", "de"}, {"detectedLanguage", "en"}}),
             text_answer("um so")},
        Case{"fillers_off", request("apply", "uh so", {{"language", "en"}}), text_answer("uh so")},
        Case{"user_filler",
             request("apply", "so like yes", {{"removeFillers", true}, {"fillers", {"like"}}}),
             text_answer("so yes")},
        Case{"pipeline",
             request("apply", "uh teh kubernets cluster",
                     {{"removeFillers", true},
                      {"corrections", pairs({{"teh", "the"}})},
                      {"fuzzyEnabled", true},
                      {"learned", pairs({{"kubernetes", "Kubernetes"}})},
                      {"smartCapitalize", true}}),
             text_answer("The Kubernetes cluster")},
        Case{"fuzzy_off",
             request("apply", "kubernets", {{"learned", pairs({{"kubernetes", "Kubernetes"}})}}),
             text_answer("kubernets")}));

INSTANTIATE_TEST_SUITE_P(
    PrepareOnlineSource, RunTextRewrite,
    ::testing::Values(
        Case{"snippet_needs_clock",
             request("prepareOnlineSource", "sig", {{"snippets", pairs({{"sig", "{{DATE}}"}})}}),
             online("sig", false, true)},
        Case{"snippet_filled",
             request("prepareOnlineSource", "sig",
                     {{"snippets", pairs({{"sig", "{{DATE}}"}})}, {"date", "1 May"}}),
             online("1 May", false, false)},
        Case{"empty_trigger_ignored",
             request("prepareOnlineSource", "", {{"snippets", pairs({{"", "empty"}})}}),
             online("", false, false)},
        Case{"collapse_and_strip", request("prepareOnlineSource", "ok  then. yeah", {}),
             online("ok then.", false, false)},
        Case{"server_final_keeps",
             request("prepareOnlineSource", "ok  then. yeah", {{"serverFinal", true}}),
             online("ok  then. yeah", false, false)},
        Case{"protects_existing",
             request("prepareOnlineSource", "Jon Smith and Jon",
                     {{"serverFinal", true}, {"corrections", pairs({{"jon", "Jon Smith"}})}}),
             online("Jon Smith and Jon Smith", false, false)},
        Case{"corrected_into_trigger",
             request("prepareOnlineSource", "be are be",
                     {{"corrections", pairs({{"be are be", "brb"}})},
                      {"snippets", pairs({{"brb", "{{CLIPBOARD}}"}})}}),
             online("be are be", true, false)}));

TEST(RunTextRewrite, ContextSwapGoesToTheLearner) {
  const TermSwap swap = [](std::string_view text, const std::vector<std::string>& terms) {
    return std::string(text) + "|" + (terms.empty() ? "" : terms.front());
  };
  const auto answer =
      run_text_rewrite(request("contextSwap", "to cristen", {{"terms", {"Cristina"}}}), swap);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, text_answer("to cristen|Cristina"));
}

TEST(RunTextRewrite, OverlongResultGivesNoResult) {
  // A snippet body that expands past the bound of every answer.
  const std::string clip(200'000, 'c');
  const auto answer =
      run_text_rewrite(request("expand", "{{CLIPBOARD}}{{CLIPBOARD}}", {{"clipboard", clip}}));
  EXPECT_FALSE(answer.has_value());
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
