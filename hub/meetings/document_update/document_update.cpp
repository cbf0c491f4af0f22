#include "hub/meetings/document_update/document_update.h"

#include <limits>
#include <utility>

namespace zuvo::hub::meetings {
namespace {

// The largest integer a JSON number (a double) holds exactly.
constexpr std::int64_t kLargestExact = 9007199254740991;

base::Error shape_error(std::string message) { return base::Error{"document_shape", std::move(message)}; }

}  // namespace

base::Result<MeetingViewFacts> read_meeting_view(const nlohmann::json& document) {
  if (!document.is_object()) return std::unexpected(shape_error("the document is not an object"));
  MeetingViewFacts facts;
  auto revision = document.find("revision");
  if (revision == document.end()) return std::unexpected(shape_error("missing field `revision`"));
  if (revision->is_number_unsigned()) {
    if (revision->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(shape_error("`revision` is out of range"));
    facts.revision = static_cast<std::int64_t>(revision->get<std::uint64_t>());
  } else if (revision->is_number_integer()) {
    facts.revision = revision->get<std::int64_t>();
  } else {
    return std::unexpected(shape_error("`revision` is not an integer"));
  }
  if (auto deleted = document.find("deletedAt"); deleted != document.end() && !deleted->is_null()) {
    if (!deleted->is_string()) return std::unexpected(shape_error("`deletedAt` is not a string"));
    facts.deleted = true;
  }
  if (auto user = document.find("user"); user != document.end() && !user->is_object())
    return std::unexpected(shape_error("`user` is not an object"));
  return facts;
}

base::Result<UpdatedDocument> update_meeting_document(MeetingDocumentStore& store, std::string_view meeting_id,
                                                      const DocumentEdit& edit) {
  auto found = store.find_meeting_record(meeting_id);
  if (!found) return std::unexpected(std::move(found.error()));
  const std::int64_t index_revision = found->index_revision;
  switch (found->document.kind) {
    case StoredDocument::Kind::read_failed: return std::unexpected(std::move(found->document.error));
    case StoredDocument::Kind::sealed: return base::fail("sealed_document", "the stored document is sealed");
    case StoredDocument::Kind::no_file: return base::fail("missing_document", "the meeting has no document file");
    case StoredDocument::Kind::object: break;
  }
  nlohmann::json document = std::move(found->document.object);

  auto view = read_meeting_view(document);
  if (!view) return std::unexpected(std::move(view.error()));
  if (view->deleted) return base::fail("deleted_meeting", "the meeting is deleted");

  const nlohmann::json before = document;
  if (auto edited = edit(document); !edited) return std::unexpected(std::move(edited.error()));
  if (document == before) return UpdatedDocument{std::move(document), index_revision};

  // An edit may never store a document that no longer reads as a meeting document.
  auto after = read_meeting_view(document);
  if (!after) return std::unexpected(std::move(after.error()));
  if (after->revision >= kLargestExact) return base::fail("time_overflow", "the revision cannot be raised");
  document["revision"] = after->revision + 1;

  if (auto written = store.write_meeting_document(meeting_id, document); !written)
    return std::unexpected(std::move(written.error()));
  return UpdatedDocument{std::move(document), index_revision};
}

base::Status copy_typed_notes_edit(const nlohmann::json& source, nlohmann::json& target) {
  auto user_it = target.is_object() ? target.find("user") : target.end();
  if (!target.is_object() || user_it == target.end() || !user_it->is_object())
    return base::fail("document_user", "the document has no user object");
  nlohmann::json user = *user_it;
  const nlohmann::json* notes = nullptr;
  if (source.is_object()) {
    if (auto su = source.find("user"); su != source.end() && su->is_object()) {
      if (auto n = su->find("typedNotes"); n != su->end()) notes = &*n;
    }
  }
  if (notes) user["typedNotes"] = *notes;
  else user.erase("typedNotes");
  target["user"] = std::move(user);
  return base::ok();
}

base::Status add_bookmarks_edit(const std::vector<Bookmark>& bookmarks, nlohmann::json& target) {
  if (!target.is_object()) return base::ok();
  nlohmann::json user = target.contains("user") ? target["user"] : nlohmann::json::object();
  if (!user.is_object()) return base::ok();
  nlohmann::json list = user.contains("bookmarks") ? user["bookmarks"] : nlohmann::json::array();
  if (!list.is_array()) return base::ok();
  for (const auto& b : bookmarks) {
    bool known = false;
    for (const auto& e : list) {
      if (e.is_object()) {
        auto id = e.find("id");
        if (id != e.end() && id->is_string() && id->get_ref<const std::string&>() == b.id) known = true;
      }
    }
    if (!known) list.push_back({{"id", b.id}, {"timeMs", b.time_ms}, {"label", b.label}});
  }
  user["bookmarks"] = std::move(list);
  target["user"] = std::move(user);
  return base::ok();
}

base::Result<UpdatedDocument> update_meeting_typed_notes(MeetingDocumentStore& store, std::string_view meeting_id,
                                                         const nlohmann::json& source) {
  return update_meeting_document(store, meeting_id,
                                 [&](nlohmann::json& document) { return copy_typed_notes_edit(source, document); });
}

base::Result<UpdatedDocument> update_meeting_bookmarks(MeetingDocumentStore& store, std::string_view meeting_id,
                                                       const std::vector<Bookmark>& bookmarks) {
  return update_meeting_document(store, meeting_id,
                                 [&](nlohmann::json& document) { return add_bookmarks_edit(bookmarks, document); });
}

base::Result<UpdatedDocument> update_meeting_user_edits(
    MeetingDocumentStore& store, std::string_view meeting_id,
    const std::function<base::Result<nlohmann::json>(nlohmann::json& document)>& apply, UserEditsSlot& slot) {
  // The index revision reaches the slot through the result; the edit sees only the object.
  nlohmann::json before;
  nlohmann::json outcome;
  bool applied = false;
  auto result = update_meeting_document(store, meeting_id, [&](nlohmann::json& document) -> base::Status {
    before = document;
    auto done = apply(document);
    if (!done) return std::unexpected(std::move(done.error()));
    outcome = std::move(*done);
    applied = true;
    return base::ok();
  });
  if (result && applied) {
    slot.filled = true;
    slot.before = UpdatedDocument{std::move(before), result->index_revision};
    slot.outcome = std::move(outcome);
  }
  return result;
}

}  // namespace zuvo::hub::meetings
