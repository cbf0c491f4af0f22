#include "hub/dictation/take/controller/take_signals.h"

#include <algorithm>

#include <fmt/format.h>

#include "hub/dictation/pill/pill_publication.h"
#include "hub/dictation/take/controller/shortcut_state.h"
#include "hub/dictation/take/links/pill_links.h"
#include "hub/dictation/take/online/online_circuit.h"
#include "hub/dictation/take/online/online_side.h"
#include "hub/dictation/take/online/realtime_line.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStage = "online take";
constexpr std::uint8_t kJobSent = JobCell::kUploadInFlight;

void log(std::string detail) { platform::stage_log_write(kStage, detail); }

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

AskOutcome refused_ask_outcome(std::string_view refusal) {
  if (refusal == "not signed in") return {"signed_out", std::nullopt};
  return {"not_recognized", "Couldn't make out what you said. Try again."};
}

void on_start(TakeThreadState& state, TakeStart& start, TakeSignalContext& cx) {
  const TakeId take = start.take_id;
  const bool ask = cx.ask.is_ask_take(take);
  if (!ask) {
    state.latest_take_id = std::max(state.latest_take_id, take);
    cx.gauges.latest_take.store(state.latest_take_id);
  }
  auto built = cx.services.build_take_parts(state, take, start.capture, start.history_spool);
  if (built) {
    if (!*built && start.history_spool) cx.services.history_spool_end(start.history_spool);
    return;
  }
  const std::string& refusal = built.error();
  log(fmt::format("take=g{} not sent: {}", take, refusal));
  const bool parks = !ask && (refusal == online::kCircuitOpenRefusal || refusal.starts_with("no identity"));
  if (parks && start.history_spool) {
    // It still records; its seal shows the notice.
    cx.services.history_spool_send_unsent(start.history_spool, cx.services.signed_in_user_id());
    state.unsent_takes[take] = std::make_shared<UnsentTake>(UnsentTake{start.history_spool, refusal});
    return;
  }
  if (!parks && start.history_spool) cx.services.history_spool_discard(start.history_spool);
  cx.services.post_not_sent(take);
  if (ask) {
    cx.ask.finish(take, refused_ask_outcome(refusal), true);
  } else {
    cx.services.publish_pill(take, cx.services.refusal_notice(refusal));
  }
}

void on_key_up(TakeThreadState& state, const TakeKeyUp& key_up, TakeSignalContext& cx) {
  const TakeId take = key_up.take_id;
  auto live = state.live_takes.find(take);
  if (live == state.live_takes.end() || !live->second.parts) {
    if (state.unsent_takes.contains(take)) cx.services.capture_take_context(take);
    return;
  }
  TakeParts& parts = *live->second.parts;
  if (!parts.key_up_at) parts.key_up_at = key_up.key_up_at;
  set_mark(parts.marks, TakeStage::key_up, 0);
  const auto budget = [&] {
    const std::uint64_t bytes = parts.capture ? parts.capture->byte_length() : 0;
    return answer_wait_budget(10s, 1, 16000, bytes);
  };
  parts.words_awaited_deadline = cx.clock.monotonic_now() + budget() + 2s;
  if (cx.ask.is_ask_take(take)) {
    cx.ask.recognising(take);
  } else {
    cx.services.publish_pill(take, PillState{PillWorking{"Transcribing"}});
    cx.services.capture_take_context(take);
  }
  const bool committed = parts.line && cx.services.commit_realtime_line(parts, 10s);
  const auto awaited = std::chrono::duration<double>(budget() + 2s).count();
  log(fmt::format("take=g{} key-up: stop budget {} s {}, words awaited for {:.1f} s", take, 10,
                  committed ? "committed" : "refused", awaited));
}

// True when the job's upload had gone out; the job is marked cancelled either way.
bool cancel_job(JobCell& job) {
  bool sent = false;
  {
    std::lock_guard lock(job.mu);
    sent = (job.state & kJobSent) != 0;
  }
  job.give_up();
  return sent;
}

void on_cancel(TakeThreadState& state, const TakeCancel& cancel, TakeSignalContext& cx) {
  const TakeId take = cancel.take_id.value_or(state.latest_take_id);
  if (take == 0 || cx.ask.is_ask_take(take)) return;

  state.cancelled_takes.insert(take);
  TakeId highest = cx.gauges.highest_cancelled_take.load();
  while (take > highest && !cx.gauges.highest_cancelled_take.compare_exchange_weak(highest, take)) {
  }
  while (state.cancelled_takes.size() > kCancelledTakesKept) state.cancelled_takes.erase(state.cancelled_takes.begin());

  std::vector<std::shared_ptr<TakeParts>> records;
  bool held = false;
  bool upload_went_out = false;
  if (auto live = state.live_takes.find(take); live != state.live_takes.end()) {
    if (live->second.parts && state.online) state.online->circuit.abandon(live->second.parts->admission_record);
    records.push_back(std::move(live->second.parts));
    state.live_takes.erase(live);
    held = true;
  }
  held |= state.takes_finishing_on_this_pc.erase(take) != 0;
  held |= state.takes_in_local_cleanup.erase(take) != 0;
  if (auto translating = state.translating_takes.find(take); translating != state.translating_takes.end()) {
    std::shared_ptr<TakeParts> record;
    if (state.online) {
      if (auto r = state.online->translating_records.find(take); r != state.online->translating_records.end()) {
        record = std::move(r->second);
        state.online->translating_records.erase(r);
      }
    }
    const bool sent = translating->second.job && cancel_job(*translating->second.job);
    if (sent) upload_went_out = true;
    if (!sent && record && state.online) state.online->circuit.abandon(record->admission_record);
    records.push_back(std::move(record));
    state.translating_takes.erase(translating);
    held = true;
  }
  if (auto composer = state.composer_takes.find(take); composer != state.composer_takes.end()) {
    if (composer->second.job) {
      if (cancel_job(*composer->second.job)) upload_went_out = true;
      composer->second.job->waiter.notify_all();  // the request's cancel mark wakes its waiter
    }
    state.composer_takes.erase(composer);
    held = true;
  }
  if (upload_went_out) log(fmt::format("take=g{} cancelled after its upload went out: its answer is dropped", take));

  state.this_pc_takes.erase(take);
  std::shared_ptr<UnsentTake> unsent;
  if (auto u = state.unsent_takes.find(take); u != state.unsent_takes.end()) {
    unsent = std::move(u->second);
    state.unsent_takes.erase(u);
    held = true;
  }
  for (auto& record : records) {
    if (!record) continue;
    if (record->line) cx.services.close_realtime_line(std::move(record->line));
    if (record->history_spool) cx.services.history_spool_discard(record->history_spool);
  }
  if (unsent && unsent->history_spool) cx.services.history_spool_discard(unsent->history_spool);
  log(fmt::format("take=g{} cancelled by the person{}", take, held ? "" : " (nothing left to drop)"));
  cx.services.publish_pill(take, PillState{PillRest{}});
}

}  // namespace

TakeSignalGauges& take_signal_gauges() {
  static TakeSignalGauges gauges;
  return gauges;
}

std::chrono::milliseconds answer_wait_budget(std::chrono::milliseconds base, std::uint32_t channels,
                                             std::uint32_t samples_per_second, std::uint64_t audio_bytes) {
  std::chrono::milliseconds budget{0};
  if (channels == 1 && samples_per_second != 0) {
    const std::uint64_t length_ms = audio_bytes * 1000 / (static_cast<std::uint64_t>(samples_per_second) * 2);
    if (length_ms > 30000) budget = std::chrono::milliseconds(std::min<std::uint64_t>(length_ms + 10000, 90000));
  }
  return std::max(base, budget);
}

bool TakeSignalServices::post_not_sent(TakeId take) {
  const auto state = shortcut_state();
  return state && state->post(msg::NotSent{take});
}

PillState TakeSignalServices::refusal_notice(std::string_view refusal) { return warning_notice(refusal); }

void TakeSignalServices::publish_pill(TakeId take, PillState state) { publish_take_pill_state(take, std::move(state)); }

void TakeSignalServices::close_realtime_line(std::unique_ptr<desktop::dictation_socket::RealtimeConnection> line) {
  online::close_realtime_line(std::move(line));
}

void handle_take_signal(TakeThreadState& state, TakeSignal signal, TakeSignalContext& cx) {
  std::visit(Overloaded{
                 [&](TakeStart& s) { on_start(state, s, cx); },
                 [&](TakeKeyUp& s) { on_key_up(state, s, cx); },
                 [&](TakeSealed& s) { cx.services.seal_take(state, s); },
                 [&](TakeCancel& s) { on_cancel(state, s, cx); },
             },
             signal);
}

}  // namespace zuvo::hub::dictation::take
