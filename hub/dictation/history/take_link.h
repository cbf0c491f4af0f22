#pragma once
// A take's way into History: the delivery outcome's history save and the paste's history
// writer, over the History service. A take is written ahead when it goes to be typed (its row
// "attempting"; a take typed again, such as a retry of one that was not typed, is marked
// attempting once more) and is finished with its delivery state as the final `Take`. A take
// whose text must not be kept (password fields) or that ends without words only closes its
// spool. Thread-safe: the take thread and the paste thread may call it at once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hub/dictation/history/history_request.h"
#include "hub/dictation/history/take_record.h"
#include "hub/dictation/take/delivery/delivery_services.h"
#include "hub/dictation/take/paste/deliver_take_text.h"

namespace zuvo::hub::dictation::history {

// What the link uses of the History service; an empty member uses the process's service.
struct TakeHistoryPort {
  std::function<bool(HistoryRequest)> send;                     // send_history_request
  std::function<void(TakeRecord, TakeSpoolHandle&)> send_take;  // send_take_to_history
  std::function<void(TakeSpoolHandle&)> spool_end;              // history_spool_send_end
  std::function<std::int64_t()> now_ms;                         // wall clock, Unix ms
};

class TakeHistoryLink final : public take::TakeHistoryStore, public take::TakeHistoryWriter {
 public:
  explicit TakeHistoryLink(TakeHistoryPort port = {});

  // The take's pending entry: `WriteAhead`, then `Attempt`. The entry is kept until it is
  // finished, saved or discarded. History refuses an entry id that is not a UUID.
  void write_ahead(const take::TakeEntry& entry);
  // The text as it is typed (after the rules and spacing) and the application it goes to, kept
  // for the entry's final state; nothing when the entry is not pending.
  void set_typed_text(const std::string& entry_id, std::string text, std::optional<take::DeliveryTarget> target);
  // Entries written ahead and not yet finished.
  std::size_t pending_entries() const;

  // --- take::TakeHistoryWriter
  // Finished without typing: "notInserted" with `failure`; with none (a voice command ran):
  // "deliveredPosted".
  void history_entry_finish(take::TakeEntry entry, std::optional<std::string> failure) override;
  void history_entry_discard(take::TakeEntry entry) override;
  void history_spool_close(std::shared_ptr<take::HistorySpoolHandle> spool, take::TakeEnding ending) override;

  // --- take::TakeHistoryStore
  void save_take_history(take::HistorySave save, const take::DeliveryState& state) override;
  void save_take_history_nothing_kept(take::HistorySave save) override;

 private:
  void finish(take::TakeEntry entry, DeliveryValue delivery);
  std::optional<take::TakeEntry> take_pending(const std::string& entry_id);

  TakeHistoryPort port_;
  mutable std::mutex mutex_;
  std::map<std::string, take::TakeEntry> pending_;  // entry id -> entry written ahead
};

// typed: "deliveredPosted"; uncertain: "uncertain"; not inserted: "notInserted" with its reason.
DeliveryValue history_delivery_value(const take::DeliveryState& state);

}  // namespace zuvo::hub::dictation::history
