#include "hub/dictation/take/online/start_message.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hub/dictation/take/online/language_selection.h"

namespace zuvo::hub::dictation::take::online {
namespace {

using nlohmann::json;

json compose(const std::vector<std::string>& vocabulary, std::optional<std::string> words, StartMessageOptions options) {
  return json::parse(compose_start_message("entry-1", vocabulary, words, options));
}

StartMessageOptions standard() {
  return {"standard", std::nullopt, std::nullopt, true, "bullet", "auto"};
}

TEST(StartMessage, CarriesCapabilitiesVocabularyAndOptions) {
  auto options = standard();
  options.destination = "email";
  options.custom_style = R"({"instructions":"short","formatting":{"tone":"warm"}})";
  const json m = compose({"Zuvo", "Quillon"}, R"([{"from":"a","to":"b"}])", options);
  EXPECT_EQ(m["type"], "start");
  EXPECT_EQ(m["protocol"], "zuvo.realtime.v1");
  EXPECT_EQ(m["takeId"], "entry-1");
  EXPECT_EQ(m["sampleRate"], 16000);
  EXPECT_EQ(m["acceptsRecognitionAfterStop"], true);
  EXPECT_EQ(m["contextTerms"], json::array({"Zuvo", "Quillon"}));
  EXPECT_EQ(m["cleanupWords"], json::parse(R"([{"from":"a","to":"b"}])"));
  EXPECT_EQ(m["cleanupLevel"], "standard");
  EXPECT_EQ(m["destination"], "email");
  EXPECT_EQ(m["customStyle"]["formatting"]["tone"], "warm");
  EXPECT_EQ(m["lists"], true);
  EXPECT_EQ(m["marker"], "bullet");
  EXPECT_EQ(m["appliesWordsOnDevice"], true);
  EXPECT_FALSE(m.contains("languageSelection"));
  EXPECT_FALSE(m.contains("language"));
}

TEST(StartMessage, CleanupOffDropsListsAndStyle) {
  auto options = standard();
  options.cleanup_level = " \xC2\xA0Off ";
  options.custom_style = R"({"instructions":"x"})";
  const json m = compose({}, std::nullopt, options);
  EXPECT_EQ(m["cleanupLevel"], "off");
  EXPECT_EQ(m["lists"], false);
  EXPECT_FALSE(m.contains("customStyle"));
  EXPECT_FALSE(m.contains("contextTerms"));
  EXPECT_FALSE(m.contains("cleanupWords"));
  EXPECT_FALSE(m.contains("destination"));
}

TEST(StartMessage, LanguageMembersFollowTheSelection) {
  struct Case {
    std::string selection;
    std::optional<std::string> language_selection, language;
  };
  for (const Case& c : {Case{"", std::nullopt, std::nullopt}, Case{"auto", std::nullopt, std::nullopt},
                        Case{"fr", "fr", "fr"}, Case{R"(["de"])", "de", "de"},
                        Case{"en+fr", R"(["en","fr"])", std::nullopt},
                        Case{R"(["en","fr","en"])", R"(["en","fr"])", std::nullopt}}) {
    auto options = standard();
    options.language_selection = c.selection;
    const json m = compose({}, std::nullopt, options);
    EXPECT_EQ(m.contains("languageSelection"), c.language_selection.has_value()) << c.selection;
    if (c.language_selection) {
      EXPECT_EQ(m["languageSelection"], *c.language_selection) << c.selection;
    }
    EXPECT_EQ(m.contains("language"), c.language.has_value()) << c.selection;
    if (c.language) {
      EXPECT_EQ(m["language"], *c.language) << c.selection;
    }
  }
  EXPECT_EQ(normalize_language_selection("[broken"), "auto");
}

TEST(RecognitionVocabulary, TrimsDropsLongWordsAndDuplicatesAndCapsEachList) {
  AccountWords words;
  words.words = {"  Zuvo ", std::string(65, 'x'), std::string(64, 'y'), "", "Zuvo"};
  for (int i = 0; i < 600; ++i) words.phrases.push_back("p" + std::to_string(i));
  const auto vocabulary = recognition_vocabulary(&words, {"Screen term", "Zuvo"});
  ASSERT_GE(vocabulary.size(), 3u);
  EXPECT_EQ(vocabulary[0], "Screen term");
  EXPECT_EQ(vocabulary[1], "Zuvo");
  EXPECT_EQ(vocabulary[2], std::string(64, 'y'));
  EXPECT_EQ(vocabulary.size(), 3u + 500u);
  EXPECT_EQ(vocabulary.back(), "p499");
  // A word of 64 characters counts characters, not bytes.
  AccountWords wide;
  std::string accents;
  for (int i = 0; i < 64; ++i) accents += "\xC3\xA9";
  wide.words = {accents};
  EXPECT_EQ(recognition_vocabulary(&wide, {}).size(), 1u);
}

TEST(RecognitionVocabulary, FromTheCompiledWordList) {
  desktop::my_words_windows::AccountWords words;
  words.own_terms = {" Zuvo ", "Rust"};
  words.pack_terms = {"Rust", "Swift"};
  EXPECT_EQ(recognition_vocabulary(&words, {"Screen term"}),
            (std::vector<std::string>{"Screen term", "Zuvo", "Rust", "Swift"}));
  EXPECT_FALSE(cleanup_words_text(&words));  // not compiled
  words.compiled = true;
  words.compiled_corrections = {{" teh ", "the"}};
  EXPECT_EQ(cleanup_words_text(&words), R"({"corrections":[{"k":"teh","v":"the"}]})");
  EXPECT_FALSE(cleanup_words_text(nullptr));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::online
