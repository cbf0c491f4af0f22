#include "desktop/my_words_windows/vocabulary_writes.h"

#include <gtest/gtest.h>

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;
using Kind = VocabularyWriteOutcome::Kind;

VocabularyEntity stored(const NewEntry& entry, bool tombstone = false, std::string generation = "3", bool enabled = true) {
  return {*vocabulary_entity_coordinate(entry.kind, entry.text), std::move(generation), entry.kind, entry.text,
          entry.replacement, tombstone, enabled};
}

TEST(EntryBuilders, FollowTheArrowAndTrimRules) {
  EXPECT_EQ(word_entry("  GitHub "), (NewEntry{"term", "GitHub", std::nullopt}));
  EXPECT_EQ(word_entry("git hub -> GitHub"), (NewEntry{"correction", "git hub", "GitHub"}));
  // The first "→" wins even when a "->" comes before it.
  EXPECT_EQ(word_entry("a->b \xE2\x86\x92 c"), (NewEntry{"correction", "a->b", "c"}));
  for (const char* nothing : {"same -> same", "-> x", " \t\n", ""}) EXPECT_FALSE(word_entry(nothing)) << nothing;
  EXPECT_EQ(snippet_entry(" sig ", "  Best,\n"), (NewEntry{"snippet", "sig", "  Best,\n"}));
  EXPECT_FALSE(snippet_entry("sig", ""));
  EXPECT_EQ(filler_entry(" um "), (NewEntry{"filler", "um", std::nullopt}));
  EXPECT_FALSE(correction_entry("teh ", " teh"));
}

TEST(VocabularyEntityCoordinate, IsStableAndNormalised) {
  const auto a = vocabulary_entity_coordinate("term", "Caf\xC3\xA9");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->starts_with("term:v1:term:"));
  EXPECT_EQ(a->size(), std::string("term:v1:term:").size() + 64);
  EXPECT_EQ(*a, *vocabulary_entity_coordinate("term", "Cafe\xCC\x81"));
  EXPECT_TRUE(vocabulary_entity_coordinate("pack", "programming")->starts_with("pack:v1:pack:"));
  EXPECT_NE(*a, *vocabulary_entity_coordinate("filler", "Caf\xC3\xA9"));
  EXPECT_EQ(vocabulary_entity_coordinate("style", "x").error().code, "invalid_vocabulary_identity");
  EXPECT_FALSE(vocabulary_entity_coordinate("term", std::string(65537, 'x')));
}

TEST(AddVocabularyEntry, OutcomesByWhatHoldsTheCoordinate) {
  const NewEntry term{"term", "Zuvo", std::nullopt};
  const NewEntry off{"correction", "teh", "the"};
  const VocabularySnapshot snapshot{"9", {stored(term, true), stored(off, false, "3", false)}};

  const auto deleted = add_vocabulary_entry(snapshot, term);
  EXPECT_EQ(deleted.kind, Kind::deleted);
  EXPECT_EQ(deleted.entity, snapshot.entities[0].entity);
  EXPECT_EQ(add_vocabulary_entry(snapshot, off).kind, Kind::exists);
  EXPECT_EQ(add_vocabulary_entry(snapshot, {"correction", "x", std::nullopt}).kind, Kind::invalid);

  const auto created = add_vocabulary_entry(snapshot, {"pack", "programming", std::nullopt});
  ASSERT_EQ(created.kind, Kind::command);
  const json expected = json::parse(R"({"command": "mutate_batch", "edits": [{"collection_epoch": "9", "mutation": {
      "collection": "vocabulary", "generation": "1", "kind": "create", "provenance": {"origin": "explicit-user"},
      "fields": [{"id": "enabled", "value": {"state": "value", "value": true}},
                 {"id": "kind", "value": {"state": "value", "value": "pack"}},
                 {"id": "packId", "value": {"state": "value", "value": "programming"}},
                 {"id": "text", "value": {"state": "value", "value": "programming"}}]}}]})");
  json got = created.command;
  EXPECT_TRUE(got["edits"][0]["mutation"]["entity"].get<std::string>().starts_with("pack:v1:pack:"));
  got["edits"][0]["mutation"].erase("entity");
  EXPECT_EQ(got, expected);
}

TEST(VocabularyWriters, RestoreEditDeleteEnableAndPacks) {
  const NewEntry term{"term", "Zuvo", std::nullopt};
  const NewEntry gone{"term", "Old", std::nullopt};
  const NewEntry fix{"correction", "teh", "the"};
  const VocabularySnapshot snapshot{"2", {stored(term), stored(gone, true, "7"), stored(fix, false, "4", false)}};
  const std::string& term_id = snapshot.entities[0].entity;
  const std::string& fix_id = snapshot.entities[2].entity;

  const auto restored = restore_vocabulary_entry(snapshot, gone);
  ASSERT_EQ(restored.kind, Kind::command);
  EXPECT_EQ(restored.command["edits"][0]["mutation"]["generation"], "8");
  EXPECT_EQ(restored.command["edits"][0]["mutation"]["expected_generation"], "7");
  EXPECT_EQ(restore_vocabulary_entry(snapshot, term).kind, Kind::exists);
  EXPECT_EQ(restore_vocabulary_entry(snapshot, {"term", "never", std::nullopt}).kind, Kind::missing);

  EXPECT_EQ(edit_vocabulary_entry(snapshot, fix_id, fix).kind, Kind::unchanged);
  const auto replaced = edit_vocabulary_entry(snapshot, fix_id, {"correction", "teh", "The"});
  ASSERT_EQ(replaced.kind, Kind::command);
  EXPECT_EQ(replaced.command["edits"][0]["mutation"]["kind"], "update");
  EXPECT_EQ(replaced.command["edits"][0]["mutation"]["fields"][0]["id"], "replacement");
  // A new coordinate: the old deleted entity there is restored (keeping the old enabled flag) and the edited one deleted.
  const auto moved = edit_vocabulary_entry(snapshot, fix_id, {"term", "Old", std::nullopt});
  ASSERT_EQ(moved.kind, Kind::command);
  const auto edits = batch_edits(moved.command);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0]["mutation"]["kind"], "restore");
  EXPECT_EQ(edits[0]["mutation"]["fields"][0], json::parse(R"({"id":"enabled","value":{"state":"value","value":false}})"));
  EXPECT_EQ(edits[1]["mutation"]["kind"], "delete");
  EXPECT_EQ(edits[1]["mutation"]["generation"], "4");
  EXPECT_EQ(edit_vocabulary_entry(snapshot, fix_id, term).kind, Kind::exists);

  EXPECT_EQ(delete_vocabulary_entry(snapshot, term_id).command["edits"][0]["mutation"]["fields"], json::array());
  EXPECT_EQ(delete_vocabulary_entry(snapshot, snapshot.entities[1].entity).kind, Kind::missing);
  EXPECT_EQ(enable_vocabulary_entry(snapshot, term_id, false).command["edits"][0]["mutation"]["fields"][0]["value"]["value"], false);

  EXPECT_EQ(switch_vocabulary_pack(snapshot, "programming", false).kind, Kind::missing);
  EXPECT_EQ(switch_vocabulary_pack(snapshot, "programming", true).kind, Kind::command);
  EXPECT_EQ(switch_vocabulary_pack(snapshot, "nope", true).kind, Kind::missing);
}

TEST(LearnedPairs, ReadRecordWrite) {
  std::string many = R"({"pairs":[)";
  for (int i = 0; i < 130; ++i) many += std::string(i ? "," : "") + R"({"old":"a)" + std::to_string(i) + R"(","new":"b","count":1})";
  many += "]}\n";
  EXPECT_EQ(read_learned_pairs(many).size(), 128u);
  EXPECT_TRUE(read_learned_pairs(R"({"pairs":[]} x)").empty());
  EXPECT_EQ(read_learned_pairs(R"({"pairs":[{"old":" ","new":"b","count":1},{"old":"a","new":"b","count":2}]})").size(), 1u);

  std::vector<LearnedPair> pairs{{"teh", "The", 2}};
  record_learned_pair(pairs, " Teh ", "the");
  EXPECT_EQ(pairs[0], (LearnedPair{"teh", "the", 3}));
  pairs[0].count = 4294967295u;
  record_learned_pair(pairs, "teh", "the");
  EXPECT_EQ(pairs[0].count, 4294967295u);
  EXPECT_EQ(write_learned_pairs(pairs), R"({"pairs":[{"old":"teh","new":"the","count":4294967295}]})");

  std::vector<LearnedPair> full(128, LearnedPair{"x", "y", 1});
  record_learned_pair(full, "new", "pair");
  EXPECT_EQ(full.size(), 128u);
  record_learned_pair(full, "X", "z");
  EXPECT_EQ(full[0].count, 2u);
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
