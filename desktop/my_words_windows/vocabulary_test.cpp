#include "desktop/my_words_windows/vocabulary.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

VocabularyEntity entity(std::string kind, std::string text, std::optional<std::string> replacement = std::nullopt,
                        bool tombstone = false, bool enabled = true) {
  static int n = 0;
  return {"e" + std::to_string(++n), "1", std::move(kind), std::move(text), std::move(replacement), tombstone, enabled};
}

TEST(ReadVocabularySnapshot, ReadsFieldsAndSkipsEntitiesWithoutKindOrText) {
  const json projection = json::parse(R"({"collection_epoch": 4, "entities": [
    {"entity": "a", "generation": "2", "tombstone": false, "fields": {
      "kind": {"state": "value", "value": "correction"}, "text": {"state": "value", "value": "teh"},
      "replacement": {"state": "value", "value": "the"}, "enabled": {"state": "value", "value": false}}},
    {"entity": "b", "generation": 3, "tombstone": true, "fields": {"kind": {"state": "inherit"}}},
    {"entity": "c", "generation": 3, "tombstone": true, "fields": {
      "kind": {"state": "value", "value": "term"}, "text": {"state": "value", "value": "Zed"},
      "enabled": {"state": "value", "value": "no"}}}]})");
  const auto snapshot = read_vocabulary_snapshot(projection);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->collection_epoch, "4");
  ASSERT_EQ(snapshot->entities.size(), 2u);
  EXPECT_EQ(snapshot->entities[0].replacement, "the");
  EXPECT_FALSE(snapshot->entities[0].enabled);
  EXPECT_EQ(snapshot->entities[1].generation, "3");
  EXPECT_TRUE(snapshot->entities[1].enabled);  // a non-boolean value reads as on
  EXPECT_TRUE(snapshot->entities[1].tombstone);
}

TEST(ReadVocabularySnapshot, UnusableAnswersGiveNone) {
  for (const char* text : {R"({"entities": []})", R"({"collection_epoch": "x1", "entities": []})",
                           R"({"collection_epoch": "1", "entities": {}})",
                           R"({"collection_epoch": "1", "entities": [{"entity": "a", "generation": "-1", "tombstone": false,
                               "fields": {"kind": {"state": "value", "value": "term"}, "text": {"state": "value", "value": "x"}}}]})"}) {
    EXPECT_FALSE(read_vocabulary_snapshot(json::parse(text))) << text;
  }
}

TEST(CompileAccountVocabulary, KeepsLiveEnabledEntriesAndPacks) {
  VocabularySnapshot snapshot{"1",
                              {entity("term", "Zuvo"), entity("term", "Gone", std::nullopt, true),
                               entity("term", "Off", std::nullopt, false, false), entity("filler", "um"),
                               entity("correction", "teh", "the"), entity("correction", "teh", "THE"),
                               entity("correction", "noreplacement"), entity("snippet", "sig", "Best,\nMe"),
                               entity("pack", "programming"), entity("pack", "punctuation", std::nullopt, false, false),
                               entity("pack", "programming"), entity("weird", "x", "y")}};
  json sent;
  const AccountWords words = compile_account_vocabulary(snapshot, [&](const json& request) {
    sent = request;
    return text_vocabulary_command(request);
  });
  EXPECT_TRUE(words.compiled);
  EXPECT_EQ(words.own_terms, std::vector<std::string>{"Zuvo"});
  EXPECT_EQ(words.fillers, std::vector<std::string>{"um"});
  EXPECT_EQ(words.pack_terms.size(), 18u);  // programming once, although listed twice
  EXPECT_EQ(words.own_corrections.at("teh"), "THE");
  EXPECT_EQ(sent["rules"]["enabledPacks"], json::array({"programming", "programming"}));
  EXPECT_EQ(sent["rules"]["corrections"], json({{"teh", "THE"}}));
  EXPECT_FALSE(sent["rules"].contains("learnedCandidates"));
  ASSERT_EQ(sent["packs"].size(), 3u);
  EXPECT_EQ(sent["packs"][1]["corrections"]["at sign"], "@");
  EXPECT_EQ(words.compiled_corrections.at("git hub"), "GitHub");       // enabled pack
  EXPECT_FALSE(words.compiled_corrections.contains("open paren"));     // switched-off pack
  EXPECT_EQ(words.compiled_snippets.at("sig"), "Best,\nMe");
  EXPECT_EQ(account_words_summary(words), "terms=19 replacements=13 snippets=1 fillers=1");
}

TEST(CompileAccountVocabulary, RefusalKeepsOnlyTermsAndMalformedMembersReadEmpty) {
  VocabularySnapshot snapshot{"1", {entity("term", "Zuvo"), entity("filler", "um"), entity("correction", "a", "b"),
                                    entity("pack", "programming")}};
  const AccountWords refused = compile_account_vocabulary(snapshot, [](const json&) { return std::nullopt; });
  EXPECT_FALSE(refused.compiled);
  EXPECT_EQ(refused.own_terms.size(), 1u);
  EXPECT_EQ(refused.pack_terms.size(), 18u);
  EXPECT_TRUE(refused.fillers.empty());
  EXPECT_TRUE(refused.own_corrections.empty());
  EXPECT_FALSE(take_cleanup_corrections(refused));
  EXPECT_EQ(take_context_terms(refused, {}).size(), 19u);
  EXPECT_EQ(batch_vocabulary_text(refused, {"x"}), R"({"corrections":[],"snippets":[],"terms":["x"]})");

  const AccountWords odd = compile_account_vocabulary(snapshot, [](const json&) {
    return json{{"terms", {"a", 1}}, {"corrections", {{"k", "v"}}}, {"snippets", {{"s", 2}}}};
  });
  EXPECT_TRUE(odd.compiled);
  EXPECT_TRUE(odd.compiled_terms.empty());
  EXPECT_EQ(odd.compiled_corrections.size(), 1u);
  EXPECT_TRUE(odd.compiled_snippets.empty());
}

TEST(TextVocabularyCommand, RefusesTooManyCorrections) {
  json corrections = json::object();
  for (int i = 0; i < 2049; ++i) corrections["k" + std::to_string(i)] = "v";
  EXPECT_FALSE(text_vocabulary_command({{"operation", "rules"}, {"rules", {{"corrections", corrections}}}, {"packs", json::array()}}));
  EXPECT_FALSE(text_vocabulary_command({{"operation", "merge"}}));
}

TEST(CompileAccountVocabulary, EmptySnapshotGivesEmptyCleanupList) {
  const AccountWords words = compile_account_vocabulary(VocabularySnapshot{"1", {}});
  EXPECT_TRUE(words.compiled);
  EXPECT_EQ(*take_cleanup_corrections(words), json::parse(R"({"corrections": []})"));
}

AccountWords with_corrections(std::map<std::string, std::string> corrections) {
  AccountWords words;
  words.compiled = true;
  words.compiled_corrections = std::move(corrections);
  return words;
}

TEST(TakeCleanupCorrections, AppliesEntryRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> corrections;
    std::vector<std::string> keys;
  };
  const std::string k64(64, 'k');
  const std::string k65(65, 'k');
  const std::vector<Case> cases{
      {"64 units kept, 65 not", {{k64, "a"}, {k65, "b"}}, {k64}},
      {"trimmed duplicate keeps the first in key order", {{" dup", "1"}, {"dup ", "2"}}, {"dup"}},
      {"line break in the value", {{"a", "x\ny"}, {"b", "ok"}}, {"b"}},
      {"value over 256 units", {{"a", std::string(257, 'v')}, {"b", std::string(256, 'v')}}, {"b"}},
      {"empty replacement allowed, blank key not", {{"  ", "x"}, {"a", ""}}, {"a"}},
  };
  for (const Case& c : cases) {
    const json list = (*take_cleanup_corrections(with_corrections(c.corrections)))["corrections"];
    std::vector<std::string> keys;
    for (const json& e : list) keys.push_back(e["k"]);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(TakeCleanupCorrections, StopsAtCountAndUnitLimits) {
  std::map<std::string, std::string> many;
  for (int i = 0; i < 301; ++i) many["w" + std::to_string(1000 + i)] = "x";
  EXPECT_EQ((*take_cleanup_corrections(with_corrections(many)))["corrections"].size(), 300u);

  // 71 pairs of 64 + 160 units = 15,904; the next would pass 16,000, and shorter later pairs are not looked at.
  std::map<std::string, std::string> big;
  for (int i = 0; i < 72; ++i) big[std::string(1, 'a') + std::to_string(100 + i) + std::string(60, 'x')] = std::string(160, 'v');
  big["zz"] = "y";
  const json list = (*take_cleanup_corrections(with_corrections(big)))["corrections"];
  EXPECT_EQ(list.size(), 71u);
  EXPECT_NE(list.back()["k"], "zz");
}

TEST(BatchVocabularyText, OwnFirstWithSnippetLineBreaksKept) {
  AccountWords words = with_corrections({{"a", "A"}, {"b", "B"}, {"c", "x\ny"}});
  words.own_corrections = {{"b", "B"}};
  words.compiled_snippets = {{"sig", "Best,\r\n\tMe"}};
  const json batch = json::parse(batch_vocabulary_text(words, {"Zuvo"}));
  EXPECT_EQ(batch, json::parse(R"({"corrections": [{"k":"b","v":"B"},{"k":"a","v":"A"}],
                                   "snippets": [{"k":"sig","v":"Best,\r\n\tMe"}], "terms": ["Zuvo"]})"));
}

TEST(TakeContextTerms, CallerFirstWithOwnSpellingAndLimits) {
  AccountWords words;
  words.own_terms = {" Zuvo ", "Caf\xC3\xA9", "bad\x01", std::string(65, 'x')};
  words.pack_terms = {"Rust", "Zuvo"};
  // The caller's decomposed e-acute matches the own term's composed form and takes its spelling.
  EXPECT_EQ(take_context_terms(words, {"Cafe\xCC\x81", "", "Rust"}),
            (std::vector<std::string>{"Caf\xC3\xA9", "Rust", "Zuvo"}));

  AccountWords lots;
  for (int i = 0; i < 600; ++i) lots.own_terms.push_back("o" + std::to_string(i));
  for (int i = 0; i < 600; ++i) lots.pack_terms.push_back("p" + std::to_string(i));
  const auto terms = take_context_terms(lots, {});
  ASSERT_EQ(terms.size(), 500u);
  EXPECT_EQ(terms.back(), "o499");
}

TEST(EnabledPackTerms, UnknownIdsAddNothing) {
  EXPECT_TRUE(enabled_pack_terms({"stt-fixes", "nope"}).empty());
  EXPECT_EQ(enabled_pack_terms({"programming"}).front(), "Swift");
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
