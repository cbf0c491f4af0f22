#include "hub/dictation/history/take_link.h"

#include <fmt/format.h>

#include "base/time.h"
#include "hub/dictation/history/history_entries.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/history_service.h"

namespace zuvo::hub::dictation::history {
namespace {

TakeRecord record_of(const take::TakeEntry& entry, std::int64_t now_ms) {
  TakeRecord record;
  record.take_id = entry.entry_id;
  record.text = entry.text;
  record.account_id = entry.account;
  record.app_name = entry.app_label;
  if (entry.target && entry.target->exe_path()) record.exe = *entry.target->exe_path();
  record.captured_at_ms = now_ms;
  record.duration_seconds = entry.length_seconds;
  return record;
}

}  // namespace

DeliveryValue history_delivery_value(const take::DeliveryState& state) {
  switch (state.kind) {
    case take::DeliveryState::Kind::typed: return DeliveryValue{"deliveredPosted", std::nullopt};
    case take::DeliveryState::Kind::uncertain: return DeliveryValue{"uncertain", std::nullopt};
    case take::DeliveryState::Kind::not_inserted: break;
  }
  return DeliveryValue{"notInserted", state.reason.empty() ? std::string(take::kInsertionRejected) : state.reason};
}

TakeHistoryLink::TakeHistoryLink(TakeHistoryPort port) : port_(std::move(port)) {
  if (!port_.send) port_.send = send_history_request;
  if (!port_.send_take) port_.send_take = send_take_to_history;
  if (!port_.spool_end) port_.spool_end = history_spool_send_end;
  if (!port_.now_ms) port_.now_ms = base::unix_ms_now;
}

void TakeHistoryLink::write_ahead(const take::TakeEntry& entry) {
  {
    std::lock_guard lock(mutex_);
    pending_.insert_or_assign(entry.entry_id, entry);
  }
  TakeRecord record = record_of(entry, port_.now_ms());
  record.delivery = DeliveryValue{"pending", std::nullopt};
  // A take typed again already has its row: the attempt marks it in flight, so that its final
  // state replaces the earlier one.
  if (!port_.send(HistoryRequest(request::WriteAhead{std::move(record)})) ||
      !port_.send(HistoryRequest(request::Attempt{entry.entry_id}))) {
    history_log(fmt::format("take {}: History is not running; no write-ahead", id8(entry.entry_id)));
  }
}

void TakeHistoryLink::set_typed_text(const std::string& entry_id, std::string text,
                                     std::optional<take::DeliveryTarget> target) {
  std::lock_guard lock(mutex_);
  auto found = pending_.find(entry_id);
  if (found == pending_.end()) return;
  found->second.text = std::move(text);
  if (target) found->second.target = std::move(target);
}

std::size_t TakeHistoryLink::pending_entries() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::optional<take::TakeEntry> TakeHistoryLink::take_pending(const std::string& entry_id) {
  std::lock_guard lock(mutex_);
  auto node = pending_.extract(entry_id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

void TakeHistoryLink::finish(take::TakeEntry entry, DeliveryValue delivery) {
  TakeRecord record = record_of(entry, port_.now_ms());
  record.delivery = std::move(delivery);
  TakeSpoolHandle none;
  port_.send_take(std::move(record), entry.history_spool ? *entry.history_spool : none);
}

void TakeHistoryLink::history_entry_finish(take::TakeEntry entry, std::optional<std::string> failure) {
  (void)take_pending(entry.entry_id);
  finish(std::move(entry), failure ? DeliveryValue{"notInserted", std::move(failure)}
                                   : DeliveryValue{"deliveredPosted", std::nullopt});
}

void TakeHistoryLink::history_entry_discard(take::TakeEntry entry) {
  (void)take_pending(entry.entry_id);
  if (entry.history_spool) port_.spool_end(*entry.history_spool);
}

void TakeHistoryLink::history_spool_close(std::shared_ptr<take::HistorySpoolHandle> spool, take::TakeEnding) {
  if (spool) port_.spool_end(*spool);
}

void TakeHistoryLink::save_take_history(take::HistorySave save, const take::DeliveryState& state) {
  auto entry = take_pending(save.entry_id);
  if (!entry) {
    history_log(fmt::format("take {}: no entry written ahead; its delivery state is not kept", id8(save.entry_id)));
    return;
  }
  finish(std::move(*entry), history_delivery_value(state));
}

void TakeHistoryLink::save_take_history_nothing_kept(take::HistorySave save) {
  auto entry = take_pending(save.entry_id);
  if (entry && entry->history_spool) port_.spool_end(*entry->history_spool);
}

}  // namespace zuvo::hub::dictation::history
