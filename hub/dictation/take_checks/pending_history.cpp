#include "hub/dictation/take_checks/pending_history.h"

#include <utility>

namespace zuvo::hub::dictation {

PendingHistoryRecord::PendingHistoryRecord(std::string take_id, HistoryEntryFields fields,
                                           std::shared_ptr<HistorySpool> spool)
    : take_id_(std::move(take_id)), fields_(std::move(fields)), spool_(std::move(spool)) {}

PendingHistoryRecord& PendingHistoryRecord::operator=(PendingHistoryRecord&& other) noexcept {
  if (this != &other) {
    close_spool_handle();  // the record being replaced is dropped
    take_id_ = std::move(other.take_id_);
    fields_ = std::move(other.fields_);
    spool_ = std::move(other.spool_);
  }
  return *this;
}

PendingHistoryRecord::~PendingHistoryRecord() { close_spool_handle(); }

void PendingHistoryRecord::close_spool_handle() {
  if (auto spool = std::exchange(spool_, nullptr)) spool->send_end(take_id_);
}

void complete_pending_history(PendingHistoryRecord record, std::string final_text) {
  auto spool = std::exchange(record.spool_, nullptr);
  record.fields_.text = std::move(final_text);
  if (spool) spool->write(CompletedHistoryRecord{record.take_id_, std::move(record.fields_)});
}

}  // namespace zuvo::hub::dictation
