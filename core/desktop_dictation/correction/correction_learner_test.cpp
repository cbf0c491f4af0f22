#include "core/desktop_dictation/correction/correction_learner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {
namespace {

using enum SkipReason;

Request fix(std::string typed, std::string edited, std::string raw = {}, LearnMode mode = LearnMode::offline) {
  Request r;
  r.typed = std::move(typed);
  r.edited = std::move(edited);
  r.raw = std::move(raw);
  r.language = "en";
  r.mode = mode;
  return r;
}

struct PairSeen {
  std::string old;
  std::string new_text;
};

struct LearnCase {
  const char* name;
  Request request;
  std::vector<PairSeen> pairs;
  std::vector<SkipReason> reasons;
};

std::string describe(const LearnResult& result) {
  std::string out = "pairs:";
  for (const LearnedPair& p : result.pairs) out += " [" + p.old + " -> " + p.new_text + "]";
  out += " reasons:";
  for (SkipReason r : result.reasons) out += " " + std::string(skip_reason_name(r));
  return out;
}

void expect_learns(const LearnCase& c) {
  SCOPED_TRACE(c.name);
  const LearnResult result = learn_corrections(c.request);
  SCOPED_TRACE(describe(result));
  ASSERT_EQ(result.pairs.size(), c.pairs.size());
  for (std::size_t i = 0; i < c.pairs.size(); ++i) {
    EXPECT_EQ(result.pairs[i].old, c.pairs[i].old);
    EXPECT_EQ(result.pairs[i].new_text, c.pairs[i].new_text);
  }
  EXPECT_EQ(result.reasons, c.reasons);
}

TEST(CorrectionLearnerTest, LearnsOrSaysWhyNot) {
  const auto online = LearnMode::online;
  const LearnCase cases[] = {
      {"misheard name", fix("call Anya tomorrow", "call Anja tomorrow"), {{"Anya", "Anja"}}, {}},
      {"case only", fix("call Anya tomorrow", "call anya tomorrow"), {}, {case_only}},
      {"punctuation added to a word", fix("call Anya tomorrow", "call Anya, tomorrow"), {}, {case_only}},
      {"insertion only", fix("call Anya tomorrow", "call Anya at 5 tomorrow"), {}, {}},
      {"deletion only", fix("call Anya tomorrow please", "call Anya tomorrow"), {}, {}},
      {"nothing changed", fix("call Anya", "call Anya"), {}, {}},
      {"empty edit", fix("call Anya", ""), {}, {}},
      {"four replacements", fix("alpha bravo charlie delta echo foxtrot golf hotel",
                                "alpha Bravoo charlie Deltaa echo Foxtrott golf Hotell"), {}, {rewrite}},
      {"two of three words", fix("Anya met Zainab", "Anja met Zaynab"), {}, {rewrite}},
      {"two of four words", fix("call Anya and Zainab", "call Anja and Zaynab"),
       {{"Anya", "Anja"}, {"Zainab", "Zaynab"}}, {}},
      {"replaced tail", fix("send it to Anya", "send it to Anja and also to Maria"), {{"Anya", "Anja"}}, {}},
      {"common name offline", fix("ask john today", "ask Jon today"), {}, {common_name}},
      {"common name online", fix("ask john today", "ask Jon today", {}, online), {{"john", "Jon"}}, {}},
      {"everyday words", fix("put it their now", "put it there now"), {}, {everyday_word}},
      {"two heard words, one written", fix("deploy to cooper netties today", "deploy to Kubernetes today"),
       {{"cooper netties", "Kubernetes"}}, {}},
      {"digit", fix("set version 2 now", "set version two now"), {}, {number}},
      {"number word written", fix("buy for apples", "buy four apples"), {}, {number}},
      {"day name", fix("see you Monday", "see you Sunday"), {}, {number}},
      {"file name written", fix("open read me please", "open README.md please"), {}, {code}},
      {"dots removed", fix("rename foo.bar now", "rename foobar now"), {}, {punctuation}},
      {"punctuation only side", fix("wait -- now", "wait Anja now"), {}, {punctuation}},
      {"spoken symbol joined", fix("mail it at acme now", "mail it Atacme now"), {}, {code}},
      {"odd character heard", fix("the An\u00D7ya plan", "the Anja plan"), {}, {not_word_like}},
      {"too long a side", fix("meet Supercalifragilisticexpialidociouslylongnamed now",
                              "meet Supercalifragilisticexpialidociouslylongname now"), {}, {too_long}},
      {"does not sound alike", fix("call Anya today", "call Zelda today"), {}, {not_sound_alike}},
      {"possessives", fix("call Anya's phone", "call Anja's phone"), {{"Anya", "Anja"}}, {}},
      {"inner capital", fix("my iphone broke", "my iPhone broke"), {{"iphone", "iPhone"}}, {}},
      {"same pair twice", fix("call Anya and then Anya", "call Anja and then Anja"), {{"Anya", "Anja"}}, {}},
      {"added by cleanup", fix("I met Anya Jones", "I met Anya Johns", "I met Anya"), {}, {cleanup_introduced}},
      {"added by cleanup online", fix("I met Anya Jones", "I met Anya Johns", "I met Anya", online), {},
       {cleanup_introduced}},
      {"found in the raw text", fix("I met Anya Jones", "I met Anya Johns", "i met anya jones's"),
       {{"Jones", "Johns"}}, {}},
      {"code and a pair in one fix", fix("open read me and call Anya", "open README.md and call Anja"),
       {{"Anya", "Anja"}}, {code}},
  };
  for (const LearnCase& c : cases) expect_learns(c);
}

TEST(CorrectionLearnerTest, OnlineModeTriesTheClosestTailFirst) {
  // Offline the shortest written side is tried first; online the one closest to the heard text.
  expect_learns({"offline", fix("ask Anya", "ask An ya please"), {{"Anya", "An"}}, {}});
  expect_learns({"online", fix("ask Anya", "ask An ya please", {}, LearnMode::online), {{"Anya", "An ya"}}, {}});
}

TEST(CorrectionLearnerTest, LanguageRulesApplyOfflineOnly) {
  Request request = fix("call Anya tomorrow", "call Anja tomorrow");
  request.language = "de";
  expect_learns({"offline German", request, {}, {language}});
  request.mode = LearnMode::online;
  expect_learns({"online German", request, {{"Anya", "Anja"}}, {}});
}

TEST(CorrectionLearnerTest, VocabularyRules) {
  const auto with = [](auto set) {
    Request r = fix("call Anya tomorrow", "call Anja tomorrow");
    set(r.words);
    return r;
  };
  expect_learns({"refused", with([](Words& w) { w.refused = {"ANYA"}; }), {}, {refused}});
  expect_learns({"deleted", with([](Words& w) { w.deleted = {"anja"}; }), {}, {deleted}});
  expect_learns({"known", with([](Words& w) { w.known = {"ANJA"}; }), {}, {already_known}});
  expect_learns({"acting as a replacement", with([](Words& w) { w.confirmed = {{"anya", "Anja", 2, true}}; }), {},
                 {already_known}});
  // A confirmed pair not yet replacing is learned again even though the word is known.
  expect_learns({"confirmed beats known", with([](Words& w) {
                   w.known = {"Anja"};
                   w.confirmed = {{"anya", "Anja", 2, false}};
                 }),
                 {{"Anya", "Anja"}}, {}});
  // The written side must match byte for byte.
  expect_learns({"confirmed other spelling", with([](Words& w) {
                   w.known = {"Anja"};
                   w.confirmed = {{"anya", "ANJA", 2, false}};
                 }),
                 {}, {already_known}});
}

TEST(CorrectionLearnerTest, PairFieldsCountAndReadiness) {
  Request request = fix("call Anya tomorrow", "call Anja tomorrow");
  LearnResult first = learn_corrections(request);
  ASSERT_EQ(first.pairs.size(), 1u);
  EXPECT_EQ(first.pairs[0], (LearnedPair{"Anya", "Anja", 1, false, true}));

  request.words.confirmed = {{"anya", "Anja", 2, false}};
  EXPECT_EQ(learn_corrections(request).pairs.at(0), (LearnedPair{"Anya", "Anja", 3, false, true}))
      << "not ready without a spell check";
  request.spelling_checked = true;
  EXPECT_EQ(learn_corrections(request).pairs.at(0), (LearnedPair{"Anya", "Anja", 3, true, true}));
  request.spelling_known = {"anya"};
  EXPECT_FALSE(learn_corrections(request).pairs.at(0).correction_ready) << "the heard word is a known spelling";

  request.spelling_known.clear();
  request.words.confirmed = {{"anya", "Anja", std::numeric_limits<std::uint32_t>::max(), false}};
  EXPECT_EQ(learn_corrections(request).pairs.at(0).count, std::numeric_limits<std::uint32_t>::max());

  Request variant = fix("my iphone broke", "my iPhone broke");
  variant.spelling_checked = true;
  variant.words.confirmed = {{"iphone", "iPhone", 4, false}};
  const LearnedPair pair = learn_corrections(variant).pairs.at(0);
  EXPECT_EQ(pair.count, 5u);
  EXPECT_FALSE(pair.not_case_variant);
  EXPECT_FALSE(pair.correction_ready);
}

TEST(CorrectionLearnerTest, OverlongTextsTeachNothing) {
  const std::string long_text(9'000, 'a');
  EXPECT_EQ(learn_corrections(fix(long_text, "a")).reasons, std::vector<SkipReason>{too_long});
  EXPECT_EQ(learn_corrections(fix("a", long_text)).reasons, std::vector<SkipReason>{too_long});

  // At the limit the alignment still runs: 4,096 one-letter words against a copy with one word
  // changed.
  std::string typed;
  for (int i = 0; i < 4'096; ++i) typed += i == 0 ? "x" : " x";
  std::string edited = typed;
  edited[0] = 'y';
  ASSERT_EQ(typed.size(), 8'191u);
  const LearnResult result = learn_corrections(fix(typed, edited));
  EXPECT_EQ(result.pairs.size() + result.reasons.size(), 1u) << "one hunk, looked at once";
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
