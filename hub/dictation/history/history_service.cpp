#include "hub/dictation/history/history_service.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "base/named_thread.h"
#include "base/random.h"
#include "hub/dictation/history/history_entries.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/history_steps.h"
#include "hub/dictation/history/take_records.h"

namespace zuvo::hub::dictation::history {
namespace {

namespace rq = request;

// Filled at most once per process and never emptied.
struct Slots {
  std::mutex mutex;
  std::optional<SpoolSender> spool;
  std::optional<HistorySender> history;
  std::shared_ptr<const HistoryContext> context;
};
Slots& slots() {
  static Slots s;
  return s;
}

std::shared_ptr<const HistoryContext> service_context() {
  std::lock_guard lock(slots().mutex);
  return slots().context;
}

// Threads of the process: they run until the process ends, so they are never joined (a join at
// exit would wait for channels that the process-wide senders keep open).
void keep_for_process(base::NamedThread thread) {
  static auto* kept = new std::vector<base::NamedThread>();
  std::lock_guard lock(slots().mutex);
  kept->push_back(std::move(thread));
}

std::uint64_t sip_round_rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1; v1 = sip_round_rotl(v1, 13); v1 ^= v0; v0 = sip_round_rotl(v0, 32);
  v2 += v3; v3 = sip_round_rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = sip_round_rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = sip_round_rotl(v1, 17); v1 ^= v2; v2 = sip_round_rotl(v2, 32);
}

// SipHash-1-3 over whole 8-byte little-endian words.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::vector<std::uint64_t>& words) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
  for (std::uint64_t m : words) {
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  const std::uint64_t last = static_cast<std::uint64_t>(words.size() * 8) << 56;
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

void put_le(std::array<std::uint8_t, 16>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::filesystem::path history_folder_of(const std::filesystem::path& local_data_folder) {
  return local_data_folder / "Dictation" / "History";
}

std::optional<HistorySender> history_sender() {
  std::lock_guard lock(slots().mutex);
  return slots().history;
}

std::optional<SpoolSender> spool_sender() {
  std::lock_guard lock(slots().mutex);
  return slots().spool;
}

bool send_history_request(HistoryRequest request) {
  auto sender = history_sender();
  return sender && !sender->send(std::move(request));
}

void start_history_service(HistoryServiceStart start) {
  if (!start.local_data_folder) {
    history_log("no local data folder: History is off this run");
    return;
  }
  const auto folder = history_folder_of(*start.local_data_folder);
  auto [spool_tx, spool_rx] = make_channel<SpoolMessage>();
  auto [history_tx, history_rx] = make_channel<HistoryRequest>();
  {
    std::lock_guard lock(slots().mutex);
    if (slots().spool || slots().history) return;
    slots().spool = spool_tx;
    slots().history = history_tx;
    slots().context = start.context;
  }

  auto spool_thread = base::NamedThread::spawn(
      "zuvo-dictation-spool", [rx = std::move(spool_rx), tx = history_tx, folder]() mutable {
        run_spool_loop(rx, tx, folder);
      });
  if (spool_thread) keep_for_process(std::move(*spool_thread));

  auto history_thread = base::NamedThread::spawn(
      "zuvo-dictation-history",
      [rx = std::move(history_rx), context = start.context, folder, open_store = start.open_store]() mutable {
        HistoryOwner owner = open_history_owner(context, folder, open_store);
        run_launch_pass(owner);
        run_history_steps(owner, rx);
      });
  if (history_thread) {
    keep_for_process(std::move(*history_thread));
  } else {
    history_log(fmt::format("the History thread could not start ({})", history_thread.error().message));
  }

  auto sender_for_hooks = history_tx;
  if (start.listen_sign_in) {
    start.listen_sign_in([tx = sender_for_hooks] { tx.send(rq::LibraryNudge{}); });
  }
  if (start.register_sync_collection_handler) {
    start.register_sync_collection_handler("history", [] { send_history_request(rq::AccountFollow{}); });
    start.register_sync_collection_handler("favorites", [] { send_history_request(rq::AccountFollow{}); });
    start.register_sync_collection_handler("preferences", [] { send_history_request(rq::ArtworkPublished{}); });
  }
  if (start.register_sync_collection_notifier) {
    start.register_sync_collection_notifier([] { send_history_request(rq::LibraryEdits{}); });
  }
}

void send_take_to_history(TakeRecord record, TakeSpoolHandle& handle) {
  const auto spool_id = handle.spool_id;
  handle.closed = true;
  const auto spool = spool_sender();
  if (spool_id && record.translate_target) {
    // The spool forwards the take after its end, so History can keep the recording.
    HistoryRequest take = rq::Take{std::move(record), SpoolHandOff{spool_id, std::nullopt}};
    if (spool) {
      auto back = spool->send(SpoolMessage{*spool_id, spool::End{false, std::move(take)}});
      if (!back) return;
      take = std::move(*std::get<spool::End>(back->body).owed);
    }
    send_history_request(std::move(take));
    return;
  }
  if (spool_id && spool) spool->send(SpoolMessage{*spool_id, spool::End{false, std::nullopt}});
  const bool sent = send_history_request(rq::Take{std::move(record), SpoolHandOff{spool_id, std::nullopt}});
  if (!sent && spool_id) {
    history_log(fmt::format("not saved: History is not running (spool {} kept)", id8(*spool_id)));
  }
}

void history_spool_send_end(TakeSpoolHandle& handle) {
  if (handle.closed || !handle.spool_id) return;
  const auto spool = spool_sender();
  if (!spool) return;
  handle.closed = true;
  spool->send(SpoolMessage{*handle.spool_id, spool::End{false, HistoryRequest(rq::RecoveredTake{*handle.spool_id})}});
}

std::pair<bool, std::uint64_t> ask_retention_preview(std::uint32_t days) {
  auto answer = ask_history<std::pair<bool, std::uint64_t>>(
      history_sender(), [&](auto reply) { return HistoryRequest(rq::RetentionPreview{days, std::move(reply)}); });
  return answer.value_or(std::pair<bool, std::uint64_t>{false, 0});
}

std::optional<std::string> ask_history_row(const std::string& id) {
  auto answer = ask_history<std::optional<std::string>>(
      history_sender(), [&](auto reply) { return HistoryRequest(rq::Row{id, std::move(reply)}); });
  return answer ? std::move(*answer) : std::nullopt;
}

std::optional<LatestRow> ask_latest_row() {
  auto answer = ask_history<std::optional<LatestRow>>(
      history_sender(), [&](auto reply) { return HistoryRequest(rq::Latest{std::move(reply)}); });
  return answer ? std::move(*answer) : std::nullopt;
}

void send_dismiss_attention(const std::string& id) { send_history_request(rq::DismissAttention{id}); }

std::vector<nlohmann::json> ask_recording_uploads() {
  auto answer = ask_history<std::vector<nlohmann::json>>(
      history_sender(), [&](auto reply) { return HistoryRequest(rq::RecordingUpload{std::move(reply)}); });
  return answer.value_or(std::vector<nlohmann::json>{});
}

bool commit_history_at_exit() {
  auto answer = ask_history<Unit>(
      history_sender(), [](auto reply) { return HistoryRequest(rq::CommitDeletes{std::move(reply)}); },
      kExitCommitWait);
  return answer.has_value();
}

std::uint32_t effective_retention_days() {
  auto context = service_context();
  return context ? effective_retention_days(*context) : 0;
}

std::int64_t now_unix_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::array<std::uint8_t, 16> new_unique_id() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t k0 = base::random_u64();
  static const std::uint64_t k1 = base::random_u64();
  const std::uint64_t count = counter.fetch_add(1);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // The 128-bit time's upper half stays 0 while nanoseconds fit 63 bits (until 2262).
  const auto lo = static_cast<std::uint64_t>(ns);
  const std::uint64_t hi = 0;
  std::array<std::uint8_t, 16> id{};
  put_le(id, 0, siphash13(k0, k1, {lo, hi, count, 0}));
  put_le(id, 8, siphash13(k0, k1, {lo, hi, count, 1}));
  return id;
}

std::vector<std::pair<std::int64_t, std::int64_t>> word_series_for_signed_in() {
  auto context = service_context();
  std::optional<std::string> account;
  if (context && context->signed_in_account) account = context->signed_in_account();
  return word_series_for(account);
}

}  // namespace zuvo::hub::dictation::history
