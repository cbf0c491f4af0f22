#include "hub/dictation/take/steps/take_step_handling.h"

#include <chrono>
#include <utility>

#include "core/settings/settings_text.h"
#include "hub/dictation/take/delivery/delivery_outcome.h"
#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/paste/paste_job.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

void log_line(std::string_view detail) { platform::stage_log_write(kOnlineTakeStage, detail); }

std::string_view yes_no(bool value) { return value ? "true" : "false"; }

void log_ready(TakeId take, const cloud::Ready& ready) {
  std::string line = take_log_prefix(take) + " ready";
  if (ready.recognition_ms) line += " (recognition " + std::to_string(*ready.recognition_ms) + " ms)";
  line += " cleanup accepted=";
  line += yes_no(ready.cleanup_accepted);
  line += " pending=";
  line += yes_no(ready.pending);
  if (ready.terminal_budget_ms) line += " terminal-budget=" + std::to_string(*ready.terminal_budget_ms) + "ms";
  log_line(line);
}

void live_words(TakeId take, const cloud::LiveWords& words, const StepLinks& links) {
  const std::string joined = words.first + words.second;
  const std::string text(core::settings::trim_white_space(joined));
  if (text.empty()) return;
  if (!links.live_takes.is_live(take)) {
    if (links.post_pill_live_words) links.post_pill_live_words(take, text);
    return;
  }
  (void)links.live_takes.notify_live_words(take, text);
  (void)links.live_words.update(take, text);
}

void cloud_answer(const step::CloudAnswer& answer, TakeController& c, const StepLinks& links) {
  if (!answer.event) return;
  auto found = c.find_live_take(answer.take_id);
  if (!found || !found->cloud) return;  // a finished take: dropped without a log line
  const TakeId take = answer.take_id;
  LiveTakeView live = *found;
  std::visit(Overloaded{
                 [](const cloud::Nothing&) {},
                 [&](const cloud::Ready& ready) {
                   if (live.has_online_part) live.cloud->ready_at = c.clock().monotonic_now();
                   log_ready(take, ready);
                 },
                 [&](const cloud::LiveWords& words) { live_words(take, words, links); },
                 [&](const cloud::FinalResult& final_result) {
                   if (!final_result.result) return;
                   if (live.has_terminal_record) {
                     c.final_result_step(take, final_result.result);
                   } else {
                     // Waits in the take until the controller moves the take into its final phase.
                     live.cloud->final_result = final_result.result;
                   }
                 },
                 [&](const cloud::Advisory& advisory) { log_line(take_log_prefix(take) + " advisory: " + advisory.text); },
             },
             answer.event->event);
}

double seconds_since(os::SteadyTime start, os::SteadyTime now) {
  if (now <= start) return 0.0;
  const auto elapsed = now - start;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

void network_back(TakeController& c) {
  c.close_online_standby("network back");
  const std::optional<double> hold = c.online_breaker_hold();
  const bool available = !hold || *hold <= 0.0;
  log_line(available ? "network back: the cloud is available" : "network back: the cloud is still held");
}

void cleanup_result(const step::CleanupResult& result, TakeController& c) {
  auto& waiting = c.awaiting_local_cleanup();
  auto node = waiting.extract(result.take_id);
  if (node.empty() || !node.mapped()) return;
  LocalCleanupTake record = std::move(*node.mapped());
  const TakeId take = result.take_id;

  const auto now = c.clock().monotonic_now();
  const std::uint64_t ms =
      now <= record.cleanup_started
          ? 0
          : static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - record.cleanup_started).count());

  // An answer that never came back is a cleanup that failed; the heard text is still typed.
  const CleanupAnswer failed{CleanupNotUsed{"internal error"}};
  const CleanupAnswer& answer = result.answer ? *result.answer : failed;
  if (const auto* not_used = std::get_if<CleanupNotUsed>(&answer.outcome)) {
    log_line(take_log_prefix(take) + " local cleanup not used (" + not_used->reason + ", " + std::to_string(ms) +
             " ms): typed as heard");
    std::string heard = record.heard_text;
    c.deliver_take_text(take, std::move(record), std::move(heard), std::nullopt);
    return;
  }
  const std::string& cleaned = std::get<CleanedText>(answer.outcome).text;
  std::string heard = record.heard_text;
  if (cleaned != heard) {
    log_line(take_log_prefix(take) + " local cleanup applied in " + std::to_string(ms) + " ms");
    c.deliver_take_text(take, std::move(record), cleaned, std::move(heard));
  } else {
    log_line(take_log_prefix(take) + " local cleanup unchanged in " + std::to_string(ms) + " ms");
    c.deliver_take_text(take, std::move(record), std::move(heard), std::nullopt);
  }
}

}  // namespace

base::Status handle_take_step(TakeStep step, TakeController& c, const StepLinks& links) {
  return std::visit(
      Overloaded{
          [&](TakeSignal& signal) -> base::Status {
            c.lifecycle_step(std::move(signal));
            return base::ok();
          },
          [&](step::CloudAnswer& answer) -> base::Status {
            cloud_answer(answer, c, links);
            return base::ok();
          },
          [&](step::TypedWords& typed) -> base::Status {
            if (!typed.result) return base::ok();
            return handle_typed_words(c.delivery_tables(), c.delivery_services(),
                                      typed_words_report(typed.take_id, *typed.result));
          },
          [&](step::TargetCheck& check) -> base::Status {
            if (!check.check) return base::ok();
            // The paste side's two values: the check's verdict, then whether the clipboard kept the text.
            if (check.check->first > 0xFF) return base::ok();  // no verdict has such a number
            handle_insertion_check(c.delivery_tables(), c.delivery_services(), check.take_id,
                                   static_cast<CheckVerdict>(check.check->first), check.check->second != 0);
            return base::ok();
          },
          [&](step::TranslationResult& translation) -> base::Status {
            if (translation.answer) c.translation_step(translation.take_id, std::move(translation.answer));
            return base::ok();
          },
          [&](step::ComposerResult& outcome) -> base::Status {
            if (!outcome.answer) return base::ok();
            // The breaker hears of the outcome before the take moves on.
            if (outcome.counts_for_breaker) {
              c.count_online_outcome(*outcome.answer, seconds_since(c.started_at(), c.clock().monotonic_now()));
            }
            c.online_outcome_step(outcome.take_id, std::move(outcome.answer));
            return base::ok();
          },
          [&](step::LocalWords& words) -> base::Status {
            if (words.words) c.local_words_step(words.take_id, std::move(words.words));
            return base::ok();
          },
          [&](step::NetworkBack&) -> base::Status {
            network_back(c);
            return base::ok();
          },
          [&](step::NetworkChanged& changed) -> base::Status {
            c.close_online_standby(changed.reason);
            return base::ok();
          },
          [&](step::CleanupResult& result) -> base::Status {
            cleanup_result(result, c);
            return base::ok();
          },
      },
      step);
}

}  // namespace zuvo::hub::dictation::take
