#include "hub/meetings/document_update/document_update.h"

#include <gtest/gtest.h>

#include <map>

namespace zuvo::hub::meetings {
namespace {

using nlohmann::json;

// The library as the update sees it: one index revision and stored document per meeting.
class LibraryStore final : public MeetingDocumentStore {
 public:
  base::Result<FoundMeeting> find_meeting_record(std::string_view meeting_id) override {
    auto it = meetings.find(std::string(meeting_id));
    if (it == meetings.end()) return base::fail("missing_record");
    return it->second;
  }
  base::Status write_meeting_document(std::string_view meeting_id, const json& document) override {
    ++writes;
    if (auto shape = read_meeting_view(document); !shape) return std::unexpected(shape.error());
    auto& m = meetings.at(std::string(meeting_id));
    m.document.object = document;
    m.index_revision = document.at("revision").get<std::int64_t>();
    return base::ok();
  }
  void put(const std::string& id, json document) {
    meetings[id] = FoundMeeting{document.value("revision", std::int64_t{0}),
                                StoredDocument{StoredDocument::Kind::object, std::move(document), {}}};
  }
  const json& stored(const std::string& id) { return meetings.at(id).document.object; }

  std::map<std::string, FoundMeeting> meetings;
  int writes = 0;
};

json meeting(std::int64_t revision) {
  return json{{"id", "m1"}, {"revision", revision}, {"title", "Standup"}, {"user", json::object()}};
}

class DocumentUpdate : public ::testing::Test {
 protected:
  LibraryStore store;
};

TEST_F(DocumentUpdate, ChangedDocumentIsWrittenWithRevisionRaised) {
  store.put("m1", meeting(4));
  auto got = update_meeting_document(store, "m1", [](json& d) {
    d["title"] = "Planning";
    return base::ok();
  });
  ASSERT_TRUE(got.has_value()) << got.error().code;
  EXPECT_EQ(got->document["revision"], 5);
  EXPECT_EQ(got->index_revision, 4);  // what the index recorded before
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(store.stored("m1")["title"], "Planning");
  EXPECT_EQ(store.stored("m1")["revision"], 5);
}

TEST_F(DocumentUpdate, NothingIsWrittenUnlessTheDocumentChangedAndStillReads) {
  store.put("m1", meeting(4));
  auto same = update_meeting_document(store, "m1", [](json&) { return base::ok(); });
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->document["revision"], 4);

  struct Case {
    const char* name;
    DocumentEdit edit;
    const char* code;
  };
  const Case cases[] = {
      {"edit fails", [](json& d) -> base::Status { d["title"] = "x"; return base::fail("unknown_action"); },
       "unknown_action"},
      {"wrong type under a known key", [](json& d) { d["revision"] = "5"; return base::ok(); }, "document_shape"},
      {"user no longer an object", [](json& d) { d["user"] = 3; return base::ok(); }, "document_shape"},
  };
  for (const auto& c : cases) {
    auto got = update_meeting_document(store, "m1", c.edit);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().code, c.code) << c.name;
  }
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.stored("m1"), meeting(4));
}

TEST_F(DocumentUpdate, RefusesBeforeTheEdit) {
  json deleted = meeting(2);
  deleted["deletedAt"] = "2024-05-01T10:00:00Z";
  store.put("deleted", deleted);
  json cleared = meeting(2);
  cleared["deletedAt"] = nullptr;
  store.put("undeleted", cleared);
  store.meetings["nofile"] = FoundMeeting{1, StoredDocument{StoredDocument::Kind::no_file, {}, {}}};
  store.meetings["sealed"] = FoundMeeting{1, StoredDocument{StoredDocument::Kind::sealed, {}, {}}};
  store.meetings["unreadable"] =
      FoundMeeting{1, StoredDocument{StoredDocument::Kind::read_failed, {}, {"io", "permission denied"}}};
  store.put("shapeless", json{{"revision", 1.5}});

  const std::pair<const char*, const char*> cases[] = {
      {"absent", "missing_record"},         {"deleted", "deleted_meeting"}, {"nofile", "missing_document"},
      {"sealed", "sealed_document"},        {"unreadable", "io"},           {"shapeless", "document_shape"},
  };
  for (const auto& [id, code] : cases) {
    bool ran = false;
    auto got = update_meeting_document(store, id, [&](json&) {
      ran = true;
      return base::ok();
    });
    ASSERT_FALSE(got.has_value()) << id;
    EXPECT_EQ(got.error().code, code) << id;
    EXPECT_FALSE(ran) << id;
  }
  EXPECT_TRUE(update_meeting_document(store, "undeleted", [](json& d) { d["title"] = "y"; return base::ok(); }));
}

TEST_F(DocumentUpdate, RevisionStopsAtTheLargestExactNumber) {
  store.put("m1", meeting(9007199254740990));
  int n = 0;
  auto edit = [&n](json& d) {
    d["title"] = "t" + std::to_string(++n);
    return base::ok();
  };
  auto first = update_meeting_document(store, "m1", edit);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(store.stored("m1")["revision"], 9007199254740991);
  auto second = update_meeting_document(store, "m1", edit);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, "time_overflow");
  EXPECT_EQ(store.writes, 1);
}

TEST_F(DocumentUpdate, Bookmarks) {
  store.put("m1", json{{"revision", 1}});  // no `user` yet
  ASSERT_TRUE(update_meeting_bookmarks(store, "m1", {{"b1", "Decision", 65000}}));
  EXPECT_EQ(store.stored("m1")["user"]["bookmarks"], json::parse(R"([{"id":"b1","label":"Decision","timeMs":65000}])"));
  ASSERT_TRUE(update_meeting_bookmarks(store, "m1", {{"b1", "Again", 1}}));  // known id: no write
  EXPECT_EQ(store.writes, 1);
  ASSERT_TRUE(update_meeting_bookmarks(store, "m1", {{"b1", "Again", 1}, {"b2", "Next", 2}}));
  EXPECT_EQ(store.stored("m1")["user"]["bookmarks"].size(), 2u);
  EXPECT_EQ(store.stored("m1")["revision"], 3);

  json odd{{"revision", 1}, {"user", {{"bookmarks", "none"}}}};
  EXPECT_TRUE(add_bookmarks_edit({{"b", "l", 1}}, odd));
  EXPECT_EQ(odd["user"]["bookmarks"], "none");
}

TEST_F(DocumentUpdate, TypedNotes) {
  store.put("m1", meeting(1));
  const json source{{"user", {{"typedNotes", {{"text", "agenda"}}}}}};
  ASSERT_TRUE(update_meeting_typed_notes(store, "m1", source));
  EXPECT_EQ(store.stored("m1")["user"]["typedNotes"]["text"], "agenda");
  ASSERT_TRUE(update_meeting_typed_notes(store, "m1", json{{"user", json::object()}}));
  EXPECT_FALSE(store.stored("m1")["user"].contains("typedNotes"));
  EXPECT_EQ(store.writes, 2);

  store.put("bare", json{{"revision", 1}});
  auto got = update_meeting_typed_notes(store, "bare", source);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().code, "document_user");
}

TEST_F(DocumentUpdate, UserEditsFillTheSlotWhenTheEditRan) {
  store.put("m1", meeting(7));
  UserEditsSlot slot;
  auto got = update_meeting_user_edits(
      store, "m1",
      [](json& d) -> base::Result<json> {
        d["user"]["edits"] = json::array({"rename"});
        return json{{"applied", 1}};
      },
      slot);
  ASSERT_TRUE(got.has_value());
  ASSERT_TRUE(slot.filled);
  EXPECT_EQ(slot.before.document, meeting(7));
  EXPECT_EQ(slot.before.index_revision, 7);
  EXPECT_EQ(slot.outcome["applied"], 1);

  UserEditsSlot failed;
  EXPECT_FALSE(update_meeting_user_edits(
      store, "m1", [](json&) -> base::Result<json> { return base::fail("storage"); }, failed));
  EXPECT_FALSE(failed.filled);
}

}  // namespace
}  // namespace zuvo::hub::meetings
