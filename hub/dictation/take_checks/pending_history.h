#pragma once
// The pending history record of a take: made when the take begins, then either completed with
// the final text (the history spool writes the entry) or dropped. A record dropped uncompleted
// closes its spool handle, which sends the spool the take's end notice, so the spool always
// learns that a take ended. Owned by one take thread at a time; move-only.

#include <cstdint>
#include <memory>
#include <string>

namespace zuvo::hub::dictation {

// The fields of the history entry the take will write.
struct HistoryEntryFields {
  std::string app;
  std::int64_t started_at_ms = 0;
  std::string text;
};

struct CompletedHistoryRecord {
  std::string take_id;
  HistoryEntryFields fields;
};

// The history spool's channel. `write` sends a completed record followed by the take's end
// notice; `send_end` sends the end notice alone. Both drop their message once the spool has
// stopped. Thread-safe.
class HistorySpool {
 public:
  virtual ~HistorySpool() = default;
  virtual void write(CompletedHistoryRecord record) = 0;
  virtual void send_end(const std::string& take_id) = 0;
};

class PendingHistoryRecord {
 public:
  PendingHistoryRecord(std::string take_id, HistoryEntryFields fields, std::shared_ptr<HistorySpool> spool);
  PendingHistoryRecord(PendingHistoryRecord&&) noexcept = default;
  PendingHistoryRecord& operator=(PendingHistoryRecord&& other) noexcept;
  PendingHistoryRecord(const PendingHistoryRecord&) = delete;
  PendingHistoryRecord& operator=(const PendingHistoryRecord&) = delete;
  ~PendingHistoryRecord();

  const std::string& take_id() const { return take_id_; }
  const HistoryEntryFields& fields() const { return fields_; }
  bool holds_spool_handle() const { return spool_ != nullptr; }

 private:
  friend void complete_pending_history(PendingHistoryRecord record, std::string final_text);
  void close_spool_handle();

  std::string take_id_;
  HistoryEntryFields fields_;
  std::shared_ptr<HistorySpool> spool_;  // the spool handle; empty once used up or closed
};

// Puts the final text into the record (other fields unchanged) and hands it to the spool; the
// record's spool handle is used up.
void complete_pending_history(PendingHistoryRecord record, std::string final_text);

}  // namespace zuvo::hub::dictation
