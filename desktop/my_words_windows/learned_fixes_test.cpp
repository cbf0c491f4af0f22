#include "desktop/my_words_windows/learned_fixes.h"

#include <gtest/gtest.h>

#include "desktop/my_words_windows/vocabulary_writes.h"

namespace zuvo::desktop::my_words_windows {
namespace {

using nlohmann::json;

VocabularyEntity stored(const NewEntry& entry, bool tombstone = false) {
  return {*vocabulary_entity_coordinate(entry.kind, entry.text), "4", entry.kind, entry.text, entry.replacement, tombstone,
          true};
}

const NewEntry kTheTerm{"term", "the", std::nullopt};
const NewEntry kTehFix{"correction", "teh", "the"};

// The one edit of a one-edit batch command.
json only_edit(const json& command) {
  const auto edits = batch_edits(command);
  EXPECT_EQ(edits.size(), 1u);
  return edits.empty() ? json() : edits.front();
}

TEST(LearnedFixEntries, CorrectionByFlagOrForce) {
  struct Case {
    bool correction, when_forced, force, has_correction;
  };
  for (const Case c : {Case{false, false, true, false}, Case{true, false, false, true}, Case{false, true, false, false},
                       Case{false, true, true, true}}) {
    const auto entries = learned_fix_entries({"teh", "the", 2, c.correction, c.when_forced}, c.force);
    EXPECT_EQ(entries.term, "the");
    EXPECT_EQ(entries.correction.has_value(), c.has_correction);
    if (entries.correction) {
      EXPECT_EQ(*entries.correction, (std::pair<std::string, std::string>{"teh", "the"}));
    }
  }
}

TEST(LearnedFixCreates, OneCommandPerNewEntryTermFirst) {
  VocabularySnapshot snapshot{"7", {}};
  const auto commands = learned_fix_creates(snapshot, {{"teh", "the", 1, true, false}});
  ASSERT_EQ(commands.size(), 2u);
  const json term = only_edit(commands[0]);
  EXPECT_EQ(term["collection_epoch"], "7");
  EXPECT_EQ(term["mutation"]["entity"], *vocabulary_entity_coordinate("term", "the"));
  EXPECT_EQ(term["mutation"]["generation"], "1");
  EXPECT_EQ(term["mutation"]["kind"], "create");
  EXPECT_EQ(term["mutation"]["provenance"], (json{{"origin", "learned-fix"}}));
  EXPECT_FALSE(term["mutation"].contains("expected_generation"));
  const json correction = only_edit(commands[1]);
  EXPECT_EQ(correction["mutation"]["entity"], *vocabulary_entity_coordinate("correction", "teh"));
  EXPECT_EQ(correction["mutation"]["fields"][2], (json{{"id", "replacement"}, {"value", {{"state", "value"}, {"value", "the"}}}}));
}

TEST(LearnedFixCreates, SkipsWhatTheSnapshotHoldsLiveOrDeleted) {
  VocabularySnapshot snapshot{"7", {stored(kTheTerm, /*tombstone=*/true)}};
  auto commands = learned_fix_creates(snapshot, {{"teh", "the", 1, true, false}});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(only_edit(commands[0])["mutation"]["entity"], *vocabulary_entity_coordinate("correction", "teh"));
  snapshot.entities.push_back(stored(kTehFix));
  EXPECT_TRUE(learned_fix_creates(snapshot, {{"teh", "the", 1, true, false}}).empty());
}

TEST(LearnedFixCreates, ArrowTextsAndBlankDifferencesAddNothing) {
  const VocabularySnapshot snapshot{"1", {}};
  // The new text holds "->": no term, the correction stays.
  auto commands = learned_fix_creates(snapshot, {{"ab", "a -> b", 1, true, false}});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(only_edit(commands[0])["mutation"]["entity"], *vocabulary_entity_coordinate("correction", "ab"));
  // Old and new differ only by white space: the term alone.
  commands = learned_fix_creates(snapshot, {{" the ", "the", 1, true, false}});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(only_edit(commands[0])["mutation"]["entity"], *vocabulary_entity_coordinate("term", "the"));
  // An over-long term is skipped.
  EXPECT_TRUE(learned_fix_creates(snapshot, {{"x", std::string(65537, 'y'), 1, false, false}}).empty());
}

TEST(LearnedFixCreates, TwoFixesNamingOneEntryCreateItOnce) {
  const auto commands =
      learned_fix_creates({"1", {}}, {{"teh", "the", 1, false, false}, {"hte", "the", 1, false, false}});
  EXPECT_EQ(commands.size(), 1u);
}

TEST(LearnedFixKnown, EveryEntryMustBeLive) {
  const LearnedFix fix{"teh", "the", 1, true, false};
  EXPECT_FALSE(learned_fix_known({"1", {}}, fix));
  EXPECT_FALSE(learned_fix_known({"1", {stored(kTheTerm)}}, fix));
  EXPECT_TRUE(learned_fix_known({"1", {stored(kTheTerm), stored(kTehFix)}}, fix));
  EXPECT_FALSE(learned_fix_known({"1", {stored(kTheTerm), stored(kTehFix, true)}}, fix));
  // A fix that gives no entry at all is not known.
  EXPECT_FALSE(learned_fix_known({"1", {}}, {"a", "a -> b", 1, false, false}));
}

TEST(DeleteVocabularyEntities, KeepsOnlyLiveIdsInOrder) {
  const VocabularySnapshot snapshot{"9", {stored(kTheTerm), stored(kTehFix, true)}};
  const auto commands = delete_vocabulary_entities(
      snapshot, {"nothing", snapshot.entities[1].entity, snapshot.entities[0].entity});
  ASSERT_EQ(commands.size(), 1u);
  const json edit = only_edit(commands[0]);
  EXPECT_EQ(edit["mutation"]["entity"], snapshot.entities[0].entity);
  EXPECT_EQ(edit["mutation"]["kind"], "delete");
  EXPECT_EQ(edit["mutation"]["generation"], "4");
}

}  // namespace
}  // namespace zuvo::desktop::my_words_windows
