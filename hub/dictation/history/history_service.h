#pragma once
// The History service's front door: the start-up (History folder, the History and spool
// channels, the threads "zuvo-dictation-history" and "zuvo-dictation-spool", the sign-in
// listener and the sync callbacks) and the entry points other areas call. Every entry point is
// thread-safe; a question waits at most 5 seconds and gives its empty answer when History is not
// running or does not answer. No question may be asked on the History thread itself.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history/history_request.h"
#include "hub/dictation/history/spool_thread.h"
#include "hub/dictation/history/take_record.h"

namespace zuvo::hub::dictation::history {

inline constexpr std::chrono::seconds kAnswerWait{5};
inline constexpr std::chrono::seconds kExitCommitWait{2};

struct HistoryServiceStart {
  std::shared_ptr<const HistoryContext> context;
  std::optional<std::filesystem::path> local_data_folder;  // none: History is off this run
  StoreOpener open_store;  // `history_store_opener(...)`; none: History is off this run
  // Hooks of the rest of the hub; empty ones are left out.
  std::function<void(std::function<void()>)> listen_sign_in;  // `platform://sign-in`
  std::function<void(std::string_view collection, std::function<void()>)> register_sync_collection_handler;
  std::function<void(std::function<void()>)> register_sync_collection_notifier;
};

// Runs once per process; a second start does nothing. Failures are stage-log lines.
void start_history_service(HistoryServiceStart start);
// The History folder under the local data folder: "Dictation/History".
std::filesystem::path history_folder_of(const std::filesystem::path& local_data_folder);

// The process-wide senders, once started.
std::optional<HistorySender> history_sender();
std::optional<SpoolSender> spool_sender();

// Sends without waiting; false when History is not running.
bool send_history_request(HistoryRequest request);

// Sends `make(reply)` on `sender` and waits up to `wait` for the answer.
template <class T, class Make>
std::optional<T> ask_history(const std::optional<HistorySender>& sender, Make&& make,
                             std::chrono::steady_clock::duration wait = kAnswerWait) {
  if (!sender) return std::nullopt;
  auto [reply, answer] = make_channel<T>();
  if (sender->send(make(std::move(reply)))) return std::nullopt;
  return answer.receive_for(wait);
}

// --- the take
void send_take_to_history(TakeRecord record, TakeSpoolHandle& handle);
void history_spool_send_end(TakeSpoolHandle& handle);

// --- the questions of the pill, the tray, the settings section and the recording upload
std::pair<bool, std::uint64_t> ask_retention_preview(std::uint32_t days);
std::optional<std::string> ask_history_row(const std::string& id);
std::optional<LatestRow> ask_latest_row();
void send_dismiss_attention(const std::string& id);
std::vector<nlohmann::json> ask_recording_uploads();
// At hub exit: commits the deletion waiting behind Undo, waiting at most 2 seconds; false when
// History is not running or did not answer in time.
bool commit_history_at_exit();
// The retention period in days of the running hub (0: keep forever); 0 before the start.
std::uint32_t effective_retention_days();

// Wall-clock milliseconds since 1970; 0 before 1970.
std::int64_t now_unix_ms();
// 16 fresh bytes: SipHash-1-3 under per-process random keys over the time and a counter.
std::array<std::uint8_t, 16> new_unique_id();
// The signed-in account's (time, word count) series, or empty.
std::vector<std::pair<std::int64_t, std::int64_t>> word_series_for_signed_in();

}  // namespace zuvo::hub::dictation::history
