#include "desktop/local_speech_windows/language_selection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/local_speech_windows/engine_error_outcome.h"

namespace zuvo::desktop::local_speech_windows {
namespace {

using Json = nlohmann::json;

ModelDescriptor model(std::string id, std::vector<std::string> languages) {
  ModelDescriptor d;
  d.id = std::move(id);
  d.languages = std::move(languages);
  return d;
}

TEST(LanguageSelection, AutomaticSelections) {
  struct Case {
    std::string selection;
    bool automatic;
  };
  const Case cases[] = {
      {"", true},
      {"auto", true},
      {"  AUTO \t", true},
      {"AuTo", true},
      {"\xC2\xA0"
       "auto\xE3\x80\x80",
       true},  // no-break and ideographic spaces
      {" \n ", true},
      {"de", false},
      {"autos", false},
      {"a uto", false},
      {"[\"en\"]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_auto_language(c.selection), c.automatic) << c.selection;
}

TEST(LanguageSelection, ModelCoversTheTagsPrimaryLanguage) {
  struct Case {
    std::vector<std::string> languages;
    std::string tag;
    bool covered;
  };
  const Case cases[] = {
      {{"en", "PT"}, "pt_BR", true}, {{"en", "pt"}, "PT-br", true}, {{"de"}, " de -AT", true},
      {{"de"}, "en-US", false},      {{}, "xx-YY", true},           {{"en"}, "", false},
      {{"de"}, "deu", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model_supports_language(model("m", c.languages), c.tag), c.covered) << c.tag;
  }
}

TEST(LanguageSelection, ExplicitSelectionPassesThrough) {
  struct Case {
    std::string selection;
    Json param;
  };
  const Case cases[] = {
      {" de ", "de"},
      {"[\"de\", \"fr\"]", Json::array({"de", "fr"})},
      {"  [\"en\"]\n", Json::array({"en"})},
      {"[\"de\", ", "[\"de\","},  // not valid JSON: the text
      {"[ is not json", "[ is not json"},
      {"{\"a\": 1}", "{\"a\": 1}"},  // JSON, but not an array
  };
  // The router's answer does not matter for an explicit selection.
  Json answer = {
      {"primary", {{"modelId", "m"}, {"languageParam", {{"type", "forced"}, {"code", "it"}}}}}};
  for (const auto& c : cases) {
    EXPECT_EQ(language_param_for_model(c.selection, answer, model("m", {}), {}), c.param)
        << c.selection;
  }
}

TEST(LanguageSelection, AutomaticSelectionTakesTheRoutersParameterForThisModel) {
  const Json forced_it = {{"type", "forced"}, {"code", "it"}};
  const Json constrained = {{"type", "constrained"}, {"codes", {"de", "en"}}};
  struct Case {
    const char* name;
    Json answer;
    Json param;
  };
  const Case cases[] = {
      {"active choice wins",
       {{"activeChoice", {{"modelId", "m"}, {"languageParam", forced_it}}},
        {"primary", {{"modelId", "m"}, {"languageParam", constrained}}}},
       "it"},
      {"active choice for another model: primary",
       {{"activeChoice", {{"modelId", "x"}, {"languageParam", forced_it}}},
        {"primary", {{"modelId", "m"}, {"languageParam", constrained}}}},
       Json::array({"de", "en"})},
      {"active choice without parameter: primary",
       {{"activeChoice", {{"modelId", "m"}}},
        {"primary", {{"modelId", "m"}, {"languageParam", forced_it}}}},
       "it"},
      {"primary for another model: fallback",
       {{"primary", {{"modelId", "x"}, {"languageParam", forced_it}}}},
       "auto"},
      {"forced without a text code: fallback",
       {{"primary", {{"modelId", "m"}, {"languageParam", {{"type", "forced"}, {"code", 3}}}}}},
       "auto"},
      {"unreadable active parameter does not consult primary",
       {{"activeChoice", {{"modelId", "m"}, {"languageParam", {{"type", "other"}}}}},
        {"primary", {{"modelId", "m"}, {"languageParam", forced_it}}}},
       "auto"},
      {"constrained without an array: fallback",
       {{"primary",
         {{"modelId", "m"}, {"languageParam", {{"type", "constrained"}, {"codes", "de"}}}}}},
       "auto"},
      {"answer not an object", Json::array({1}), "auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A model with two languages falls back to "auto".
    EXPECT_EQ(language_param_for_model(" Auto ", c.answer, model("m", {"de", "en"}), {}), c.param);
  }
}

TEST(LanguageSelection, FallbackByModelThenSystemLanguages) {
  struct Case {
    std::vector<std::string> model_languages;
    std::vector<std::string> system;
    Json param;
  };
  const Case cases[] = {
      {{}, {"de-DE", "de_AT", "en-US"}, Json::array({"de", "en"})},
      {{}, {"de-CH"}, "de"},
      {{}, {}, "auto"},
      {{}, {"-US", " ", "FR-fr"}, "fr"},
      {{"fi"}, {"de-DE", "en-US"}, "fi"},
      {{"fi", "sv"}, {"de-DE"}, "auto"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_param_for_model("", Json::object(), model("m", c.model_languages), c.system),
              c.param);
  }
}

TEST(EngineErrorOutcome, KindsMapToTakeOutcomes) {
  struct Case {
    std::string kind;
    TakeOutcome outcome;
  };
  const Case cases[] = {
      {"ModelMissing", {TakeOutcome::Kind::engine_error, "boom"}},
      {"ModelCorrupt", {TakeOutcome::Kind::engine_error, "boom"}},
      {"InvalidModel", {TakeOutcome::Kind::engine_error, "boom"}},
      {"EngineFailure", {TakeOutcome::Kind::engine_error, "boom"}},
      {"NoSpeechDetected", {TakeOutcome::Kind::no_speech, ""}},
      {"InvalidArgument", {TakeOutcome::Kind::other_failure, ""}},
      {"modelmissing", {TakeOutcome::Kind::other_failure, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_engine_error(c.kind, "boom"), c.outcome) << c.kind;
}

}  // namespace
}  // namespace zuvo::desktop::local_speech_windows
