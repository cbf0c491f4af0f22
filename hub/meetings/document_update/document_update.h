#pragma once
// `update_meeting_document`: the one read-edit-write of a library meeting's stored document. It
// reads the document object, lets one edit change it, and only when the object really changed
// checks that it still reads as a meeting document, raises `revision` by one and writes it back.
// Every failure returns before the write, so a failed update never changes the stored document.
// Keeps no state and takes no lock; callers serialise per meeting as their areas say.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zuvo::hub::meetings {

// What the library index holds for a meeting besides the document: the revision it recorded.
struct StoredDocument {
  enum class Kind : std::uint8_t { object, no_file, sealed, read_failed };
  Kind kind = Kind::no_file;
  nlohmann::json object;  // Kind::object
  base::Error error;      // Kind::read_failed
};

struct FoundMeeting {
  std::int64_t index_revision = 0;
  StoredDocument document;
};

// The meeting files store as the update uses it. Errors are the store's values
// ("missing_record", "wrong_meeting", "stale_document", "document_shape", I/O codes).
class MeetingDocumentStore {
 public:
  virtual ~MeetingDocumentStore() = default;
  virtual base::Result<FoundMeeting> find_meeting_record(std::string_view meeting_id) = 0;
  virtual base::Status write_meeting_document(std::string_view meeting_id, const nlohmann::json& document) = 0;
};

// The members of the meeting document the update relies on, read with the document's shape
// rules: `revision` a signed 64-bit integer, `deletedAt` absent or null unless deleted, `user` an
// object when present. Anything else fails with "document_shape".
struct MeetingViewFacts {
  std::int64_t revision = 0;
  bool deleted = false;
};
base::Result<MeetingViewFacts> read_meeting_view(const nlohmann::json& document);

// An edit of the document object: leaves it, changes it, or fails.
using DocumentEdit = std::function<base::Status(nlohmann::json& document)>;

struct UpdatedDocument {
  nlohmann::json document;
  std::int64_t index_revision = 0;
};

// Own codes: "missing_document", "deleted_meeting", "time_overflow" (the revision would pass
// 2^53-1, beyond what a JSON number holds exactly), "sealed_document"; every other failure is the
// store's, the shape check's or the edit's, unchanged.
base::Result<UpdatedDocument> update_meeting_document(MeetingDocumentStore& store, std::string_view meeting_id,
                                                      const DocumentEdit& edit);

// Sets `user.typedNotes` to a copy of the source document's, or removes it when the source has
// none; "document_user" when the target has no `user` object.
base::Status copy_typed_notes_edit(const nlohmann::json& source, nlohmann::json& target);

struct Bookmark {
  std::string id;
  std::string label;
  std::uint64_t time_ms = 0;
};
// Appends {id, timeMs, label} to `user.bookmarks` for each bookmark whose id is not there yet,
// creating both when absent; leaves the document as it is when `user` is not an object or
// `bookmarks` not an array. Never fails.
base::Status add_bookmarks_edit(const std::vector<Bookmark>& bookmarks, nlohmann::json& target);

// The typed-notes and bookmarks forms.
base::Result<UpdatedDocument> update_meeting_typed_notes(MeetingDocumentStore& store, std::string_view meeting_id,
                                                         const nlohmann::json& source);
base::Result<UpdatedDocument> update_meeting_bookmarks(MeetingDocumentStore& store, std::string_view meeting_id,
                                                       const std::vector<Bookmark>& bookmarks);

// The user-edits form: `apply` is the store's user-edits routine (its outcome as JSON). When it
// succeeds, `slot` holds the document as it was before the edit, the index revision and the
// outcome, whether or not the update then writes.
struct UserEditsSlot {
  bool filled = false;
  UpdatedDocument before;
  nlohmann::json outcome;
};
base::Result<UpdatedDocument> update_meeting_user_edits(
    MeetingDocumentStore& store, std::string_view meeting_id,
    const std::function<base::Result<nlohmann::json>(nlohmann::json& document)>& apply, UserEditsSlot& slot);

}  // namespace zuvo::hub::meetings
