#include "hub/dictation/take/paste/deliver_take_text.h"

#include <chrono>
#include <utility>

#include "hub/dictation/take/delivery/delivery_outcome.h"
#include "hub/dictation/take/paste/take_callbacks.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kInsertionCheckStage = "the insertion check";
constexpr std::string_view kAttemptStage = "the attempt";
constexpr std::string_view kDispatchCheckStage = "the dispatch check";

void log_line(const std::string& line) { platform::stage_log_write(kOnlineTakeStage, line); }

// Everything the steps after the commit share.
struct Delivery {
  TakeThreadState& state;
  DeliveryTables& tables;
  const TakeDeliveryServices& s;
  TakeId take;
  DeliveredTake& record;
  std::string text;
  TakeEntry entry;
  bool password_field = false;

  RuntimeStep send(RuntimeEvent::Variant event) {
    return record.runtime->take_runtime_step(RuntimeEvent{record.identity, std::move(event)});
  }
};

bool account_flag(const TakeThreadState& state, const TakeDeliveryServices& s, TakeId take,
                  const std::optional<std::string>& account) {
  if (state.this_pc_takes.contains(take)) return true;
  if (s.paste_checks.cloud_identity_missing && s.paste_checks.cloud_identity_missing()) return false;
  if (!account || !s.outcome.signed_in_account) return false;
  const auto user = s.outcome.signed_in_account();
  return user && *user == *account;
}

void refuse(Delivery& d, std::string_view stage, const RuntimeStep& answer, std::string reason) {
  if (d.password_field) {
    d.s.history.history_entry_discard(std::move(d.entry));
  } else {
    d.s.history.history_entry_finish(std::move(d.entry), reason);
  }
  handle_not_typed(d.s.outcome, NotTyped{d.take, d.password_field, d.record.account, d.text,
                                         d.record.identity.entry_id, std::string(stage), runtime_answer(answer),
                                         std::move(reason)});
}

std::optional<std::string> process_app_name(const TakeDeliveryServices& s, const std::optional<WindowTarget>& process) {
  if (!process || process->image_path.empty()) return std::nullopt;
  if (auto name = s.outcome.windows.executable_display_name(process->image_path); name && !name->empty()) return name;
  return process->image_path;
}

// True when the command ran and the take is finished.
bool run_as_command(Delivery& d, const std::string& command) {
  CommandTarget target;
  target.window = d.s.outcome.foreground.foreground_window();
  target.process = d.s.insertion.foreground_window_process_path(target.window);
  target.app_name = process_app_name(d.s, target.process);
  auto ran = d.s.commands.run_voice_command(command, target);
  if (ran) {
    log_line(take_log_prefix(d.take) + " ran as a command: nothing typed");
    d.s.history.history_entry_finish(std::move(d.entry), std::nullopt);
    d.s.outcome.pill.pet_success(d.take);
    d.s.outcome.pill.post(d.take, PillState{PillNotice{"done", "Done", std::move(*ran), false, std::nullopt}});
    return true;
  }
  log_line(take_log_prefix(d.take) + " command failed: typing the take instead");
  auto& notes = d.tables.command_notes;
  notes.insert_or_assign(d.take, ran.error().message);
  while (notes.size() > kMaxFailedCommandNotes) notes.erase(notes.begin());
  return false;
}

void dispatch(Delivery& d, const InsertionConditions& conditions) {
  auto& s = d.s;
  s.outcome.pill.post(d.take, PillState{PillWorking{"Typing"}});
  if (!d.password_field) s.insertion.history_spool_send_pending(d.entry);

  PendingDelivery pending;
  pending.text = d.text;
  pending.text_cell = std::make_shared<SharedCell<std::string>>();
  pending.posted_at = std::make_shared<SharedCell<os::SteadyTime>>();
  pending.reference = d.record.key_up_at;
  pending.account = d.record.account;
  pending.password_field = d.password_field;
  pending.history = HistorySave{d.record.identity.entry_id};
  pending.second_text = d.record.identity.entry_id;
  pending.runtime = d.record.runtime;
  pending.marks = d.entry.marks;

  PasteJob job;
  job.conditions = conditions;
  job.text = d.text;
  job.entry_id = d.record.identity.entry_id;
  job.account = d.record.account;
  job.app_label = d.record.app_label;
  job.watched_text = pending.text_cell;
  job.pasted_at = pending.posted_at;
  job.take = d.take;
  job.this_pc = d.state.this_pc_takes.contains(d.take);
  job.password_field = d.password_field;
  job.not_this_pc = !job.this_pc;
  job.entry_byte = d.record.entry_byte;

  std::function<void(InsertionResult)> completion = [](InsertionResult) {};
  if (d.state.step_sender) {
    if (!d.password_field) job.target_check = make_target_check_notifier(*d.state.step_sender, d.take);
    completion = make_paste_completion(*d.state.step_sender, d.take);
  }

  d.tables.pending_deliveries.insert_or_assign(d.take, std::move(pending));
  d.tables.awaiting_delivery.insert(d.take);

  PasteRequest request;
  request.job = [job = std::move(job), &insertion = s.insertion,
                 checks = s.paste_checks](const std::optional<PasteTarget>& target) mutable {
    return run_paste_job(job, target, insertion, checks);
  };
  request.completion = std::move(completion);
  s.insertion.submit_paste_request(d.take, std::move(request));
}

void end_without_delivery(TakeThreadState& state, const TakeDeliveryServices& s, TakeId take, DeliveredTake& record,
                          TakeEnding ending) {
  const bool on_this_pc = state.this_pc_takes.erase(take) > 0;
  s.history.history_spool_close(std::move(record.history_spool), ending);
  if (ending == kEndingFailedOnThisPc && on_this_pc) {
    s.outcome.pill.sound_cue(take, kCueProblem);
  } else if (s.notify_take_ended) {
    s.notify_take_ended(take, ending);
  }
}

}  // namespace

void deliver_take_text(TakeThreadState& state, DeliveryTables& tables, const TakeDeliveryServices& s, TakeId take,
                       DeliveredTake record, RuntimeStep settling, TakeEnding ending, std::optional<std::string> text,
                       std::optional<std::string> second_text) {
  if (!record.translated && text && s.convert_script) text = s.convert_script(std::move(*text));

  const auto commit = find_effect(settling, RuntimeEffectKind::commit_result);
  if (!commit || !record.runtime) return end_without_delivery(state, s, take, record, ending);

  Delivery d{state, tables, s, take, record, {}, {}, false};
  const RuntimeStep committed = d.send(runtime_event::ResultCommitted{commit->id, 1});
  log_line(take_log_prefix(take) + " result committed: runtime " + runtime_effect_summary(committed));

  const auto check = find_effect(committed, RuntimeEffectKind::check_insertion);
  if (!check || !text || text->empty() || commit->flag != 0) {
    return end_without_delivery(state, s, take, record, ending);
  }
  d.text = std::move(*text);

  const os::SteadyTime now = s.outcome.clock.monotonic_now();
  const os::SteadyTime until = record.key_up_at.value_or(now);
  const double length = std::chrono::duration<double>(until - record.started_at).count();
  if (record.key_up_at) set_mark(record.marks, TakeStage::stt, whole_ms(now - *record.key_up_at));

  auto& e = d.entry;
  e.entry_id = record.identity.entry_id;
  e.text = d.text;
  e.marks = std::exchange(record.marks, {});
  e.account = record.account;
  e.history_spool = std::move(record.history_spool);
  e.second_label = std::move(record.second_label);
  e.app_label = record.app_label;  // the paste job compares it with its target
  e.style_label = std::move(record.style_label);
  e.second_text = std::move(second_text);
  e.target = record.target;
  e.key_up_at = record.key_up_at;
  e.entry_value = record.entry_value;
  e.entry_byte = record.entry_byte;
  e.length_seconds = length;

  d.password_field = s.insertion.take_targets_password_field(take);
  if (!d.password_field) {
    if (auto command = s.commands.find_voice_command(d.text)) {
      if (run_as_command(d, *command)) return;
    }
  }

  const bool newest = take == state.latest_take_id && !state.cancelled_takes.contains(take);
  const bool account = account_flag(state, s, take, record.account);

  const RuntimeStep checked = d.send(runtime_event::InsertionChecked{check->id, newest, account});
  const auto attempt = find_effect(checked, RuntimeEffectKind::record_insertion_attempt);
  if (!attempt) return refuse(d, kInsertionCheckStage, checked, std::string(kInsertionRejected));

  const RuntimeStep recorded = d.send(runtime_event::AttemptRecorded{attempt->id, 1});
  const auto insert = find_effect(recorded, RuntimeEffectKind::insert);
  if (!insert) return refuse(d, kAttemptStage, recorded, std::string(kInsertionRejected));

  const auto conditions = InsertionConditions::make(newest, account);
  const RuntimeStep ready = d.send(runtime_event::InsertReady{{1, 0}, conditions, insert->id});
  if (!find_effect(ready, RuntimeEffectKind::dispatch)) {
    return refuse(d, kDispatchCheckStage, ready, dispatch_refusal_outcome(ready.refusal));
  }
  dispatch(d, conditions);
}

}  // namespace zuvo::hub::dictation::take
