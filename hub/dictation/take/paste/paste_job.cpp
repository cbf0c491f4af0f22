#include "hub/dictation/take/paste/paste_job.h"

#include "base/utf.h"
#include "hub/dictation/take/delivery/delivery_outcome.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kRunsAsAdministrator = "runs as administrator";
constexpr std::string_view kUnnamedApp = "an unnamed app";

void log_line(const std::string& line) { platform::stage_log_write(kOnlineTakeStage, line); }

// The display name when known, else the process image name.
std::optional<std::string> target_name(const PasteTarget& target) {
  if (target.display_name) return target.display_name;
  return target.image_name;
}

bool refreshed_account(const PasteJob& job, const PasteChecks& checks) {
  if (job.this_pc) return true;
  if (checks.cloud_identity_missing()) return false;
  if (!job.account) return false;
  const auto user = checks.signed_in_user();
  return user && *user == *job.account;
}

}  // namespace

InsertionResult run_paste_job(PasteJob& job, const std::optional<PasteTarget>& target, PasteInsertion& insertion,
                              const PasteChecks& checks) {
  const TakeId take = job.take;
  job.conditions.set_newest_capture(take == checks.latest_take() && take != checks.highest_cancelled_take());
  job.conditions.set_account(refreshed_account(job, checks));
  job.conditions.set_target(target.has_value());
  const bool elevated = target && insertion.is_elevated_target(target->window);

  std::optional<std::string> reason_text;
  std::string outcome;
  if (auto reason = checks.dispatch_refusal_reason(job.conditions)) {
    outcome = dispatch_refusal_outcome(reason);
    reason_text = std::move(reason);
  } else if (elevated) {
    outcome = std::string(kTargetNotWritable);
    reason_text = std::string(kRunsAsAdministrator);
  }
  if (reason_text) {
    std::string app = "no app has the cursor";
    if (target) app = target_name(*target).value_or(std::string(kUnnamedApp));
    log_line(take_log_prefix(take) + " paste stopped: " + *reason_text + " (" + app + ")");
    return InsertionResult{std::move(outcome), {}};
  }
  if (!target) return InsertionResult{std::string(kNoFrontmostApplication), {}};

  const std::optional<std::string> app_name = target_name(*target);
  PreparedText prepared = insertion.prepare_paste_text(take, app_name, job.text, job.password_field);
  if (prepared.watch && job.watched_text) job.watched_text->set(prepared.text);
  const bool terminal = target->image_name && insertion.windows_terminal_check(*target->image_name);

  PastedText pasted;
  pasted.answer = insertion.paste_into_target(take, prepared.text, target->window, terminal, job.not_this_pc);
  pasted.outcome = insertion.paste_outcome_record(pasted.answer, *target);
  log_line(take_log_prefix(take) + " pasting into " + app_name.value_or(std::string(kUnnamedApp)) +
           (job.password_field ? ", a password field: nothing is kept" : ""));
  if (!job.password_field) insertion.send_background_entry_id(job.entry_id);
  if (job.pasted_at) job.pasted_at->set(checks.clock->monotonic_now());

  pasted.target_check = std::move(job.target_check);
  job.target_check = nullptr;
  pasted.same_app = job.app_label && pasted.answer.problem == 0 && job.entry_byte != 0 && app_name &&
                    base::ascii_iequals(*app_name, *job.app_label);
  return InsertionResult{std::nullopt, std::move(pasted)};
}

base::Result<PasteTarget> target_or_no_focused_app(const std::optional<WindowTarget>& found) {
  if (!found) return base::fail(std::string(kNoFocusedApp), "no window has the keyboard focus");
  std::optional<std::string> image_name;
  if (!found->image_name.empty()) image_name = found->image_name;
  return PasteTarget{std::move(image_name), std::nullopt, found->window};
}

TypedWordsReport typed_words_report(TakeId take, const InsertionResult& result) {
  if (result.refusal) return TypedWordsReport{take, TypedVerdict::Failed, result.refusal, std::nullopt, false};
  const auto& outcome = result.pasted.outcome;
  return TypedWordsReport{take, outcome.verdict, outcome.reason, outcome.target, outcome.check_follows};
}

}  // namespace zuvo::hub::dictation::take
