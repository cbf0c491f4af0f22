#include "hub/dictation/take/delivery/delivery_outcome.h"

#include "hub/dictation/take/links/pill_links.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {
namespace {

constexpr std::string_view kAdminSentence =
    "This app runs as administrator, and Windows doesn't let Zuvo type there.";
constexpr std::string_view kCouldNotInsert = "Could not insert your text";

PillState notice(std::string icon, std::string title, std::optional<std::string> body, bool flag) {
  return PillState{PillNotice{std::move(icon), std::move(title), std::move(body), flag, std::nullopt}};
}

PillState success() { return PillState{PillInserted{}}; }

bool is_signed_in_account(const DeliveryServices& s, const std::optional<std::string>& account) {
  if (!account || !s.signed_in_account) return false;
  const auto signed_in = s.signed_in_account();
  return signed_in && *signed_in == *account;
}

std::string runtime_part(const RuntimeAnswer& runtime) {
  std::string part = "runtime " + runtime_steps_text(runtime.steps);
  if (runtime.detail) part += " (" + *runtime.detail + ")";
  return part;
}

std::string file_name_without_exe(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.ends_with(".exe")) name.remove_suffix(4);
  return std::string(name);
}

std::string receipt_app_name(const DeliveryServices& s, const TypedWordsReport& report, std::string_view status) {
  std::string name;
  if (report.target) {
    if (const auto& path = report.target->exe_path()) {
      auto given = s.app_display_name ? s.app_display_name(*path) : s.windows.executable_display_name(*path);
      name = given && !given->empty() ? *given : file_name_without_exe(*path);
    }
  }
  if (name.empty() && status == kReceiptFailed) {
    if (const auto app = s.foreground.foreground_app(); app && app->process_id != 0) {
      const auto integrity = s.windows.process_integrity(app->process_id);
      if (integrity && *integrity >= os::kHighIntegrity) name = "an admin window";
    }
  }
  return name;
}

std::string_view receipt_status(TypedVerdict verdict) {
  switch (verdict) {
    case TypedVerdict::Posted:
      return kReceiptPosted;
    case TypedVerdict::Ambiguous:
      return kReceiptUncertain;
    case TypedVerdict::Failed:
      break;
  }
  return kReceiptFailed;
}

// Settles the pending checks above the bound, oldest take first, as uncertain.
void evict_surplus_checks(DeliveryTables& tables, const DeliveryServices& s) {
  while (tables.pending_checks.size() > kMaxPendingInsertionChecks) {
    auto node = tables.pending_checks.extract(tables.pending_checks.begin());
    auto& check = node.mapped();
    if (check.history) s.history.save_take_history(std::move(*check.history), DeliveryState::uncertain());
    // Its waiter would otherwise never hear of the take.
    (void)s.receipts.fire_retained(node.key(), kReceiptUncertain);
  }
}

}  // namespace

base::Status handle_typed_words(DeliveryTables& tables, const DeliveryServices& s, TypedWordsReport report) {
  const TakeId take = report.take;
  auto node = tables.pending_deliveries.extract(take);
  if (node.empty()) return base::ok();
  PendingDelivery delivery = std::move(node.mapped());
  const TypedVerdict verdict = report.verdict;
  const bool deferred = verdict == TypedVerdict::Posted && report.check_follows;
  if (deferred && !delivery.password_field && !delivery.history) {
    tables.awaiting_delivery.erase(take);
    return base::fail("broken_invariant", "posted receipt retains its History save");
  }

  std::string text = std::move(delivery.text);
  if (delivery.text_cell) {
    if (auto replaced = delivery.text_cell->get()) text = std::move(*replaced);
  }

  DeliveryState state = DeliveryState::typed();
  if (verdict == TypedVerdict::Ambiguous) state = DeliveryState::uncertain();
  if (verdict == TypedVerdict::Failed) state = DeliveryState::not_inserted(report.reason);

  if (delivery.reference) {
    if (delivery.posted_at) {
      if (auto posted = delivery.posted_at->get()) {
        set_mark(delivery.marks, TakeStage::paste_posted, whole_ms(*posted - *delivery.reference));
      }
    }
    set_mark(delivery.marks, TakeStage::inject, whole_ms(s.clock.monotonic_now() - *delivery.reference));
    write_latency_line(delivery.marks, take);
  }

  const bool copy_offer =
      verdict == TypedVerdict::Failed && !delivery.password_field && is_signed_in_account(s, delivery.account);

  if (s.receipts.waiting(take)) {
    const auto status = receipt_status(verdict);
    std::string app = receipt_app_name(s, report, status);
    if (status == kReceiptPosted && report.check_follows) {
      (void)s.receipts.retain(take, std::move(app), text);
    } else {
      (void)s.receipts.fire(take, DeliveryReceipt{std::string(status), std::move(app), text});
    }
  }

  std::optional<HistorySave> history = std::move(delivery.history);
  if (delivery.password_field) {
    if (history) s.history.save_take_history_nothing_kept(std::move(*history));
    history.reset();
    s.insertion.drop_clear_record();
  } else {
    if (verdict == TypedVerdict::Posted && report.target) {
      s.learning.learn_from_field_edits_start(text, delivery.heard_text, report.target->window);
      s.insertion.record_last_insertion(report.target->window, text);
    }
    if (!deferred && history) {
      s.history.save_take_history(std::move(*history), state);
      history.reset();
    }
  }

  tables.awaiting_delivery.erase(take);

  RuntimeAnswer runtime;
  if (delivery.runtime) {
    runtime = delivery.runtime->apply_insertion(InsertionEvent{verdict, text, delivery.second_text, report.target});
  }
  platform::stage_log_write(kOnlineTakeStage, take_log_prefix(take) + " inserted: " +
                                                  std::string(typed_verdict_name(verdict)) + ", " +
                                                  runtime_part(runtime));

  if (!deferred) s.pill.sound_cue(take, verdict == TypedVerdict::Posted ? kCuePosted : kCueProblem);

  std::optional<std::string> hint;
  if (verdict == TypedVerdict::Posted && tables.local_fallback.erase(take) > 0) {
    hint = s.hints.one_time_hint(kLocalFallbackHint);
    if (hint) s.pill.pet_success(take);
  }

  const std::string reason = report.reason.value_or(std::string(kInsertionRejected));
  if (copy_offer) {
    std::string message = reason == kTargetNotWritable ? std::string(kAdminSentence)
                                                       : s.insertion.not_inserted_message(reason);
    s.pill.offer_copy(take, std::move(text), std::move(message), std::move(delivery.second_text));
    return base::ok();
  }

  std::optional<PillState> final_message;
  if (auto note = tables.command_notes.extract(take); !note.empty()) {
    if (verdict == TypedVerdict::Posted && note.mapped()) {
      final_message = notice("info", "Command", std::move(*note.mapped()), true);
    }
  }
  if (!final_message) {
    switch (verdict) {
      case TypedVerdict::Ambiguous:
        final_message = notice("warning", "Typed, but check it", "Part of it may be missing.", true);
        break;
      case TypedVerdict::Failed:
        final_message = notice("warning", std::string(kCouldNotInsert),
                               reason == kTargetNotWritable && report.reason
                                   ? std::optional<std::string>(kAdminSentence)
                                   : std::nullopt,
                               true);
        break;
      case TypedVerdict::Posted:
        final_message = hint ? notice("offline", *hint, std::nullopt, false) : success();
        break;
    }
  }

  if (!deferred) {
    s.pill.post(take, std::move(*final_message));
    return base::ok();
  }
  tables.pending_checks.insert_or_assign(
      take, PendingInsertionCheck{std::move(history), std::move(*final_message), std::move(delivery.account),
                                  std::move(text), std::move(delivery.second_text)});
  evict_surplus_checks(tables, s);
  return base::ok();
}

void handle_insertion_check(DeliveryTables& tables, const DeliveryServices& s, TakeId take, CheckVerdict verdict,
                            bool clipboard_kept) {
  auto node = tables.pending_checks.extract(take);
  if (node.empty()) return;
  PendingInsertionCheck check = std::move(node.mapped());
  const bool arrived = check_words_arrived(verdict);
  const bool current = tables.current_take == take;

  if (check.history) {
    s.history.save_take_history(std::move(*check.history),
                                arrived ? DeliveryState::typed() : DeliveryState::not_inserted(std::nullopt));
  }
  (void)s.receipts.fire_retained(take, arrived ? kReceiptVerified : kReceiptUncertain);

  if (arrived) {
    if (current) s.pill.sound_cue(take, kCuePosted);
    s.pill.post(take, std::move(check.final_message));
    return;
  }

  if (is_signed_in_account(s, check.account)) {
    const std::string_view cause =
        verdict == 1 ? "the app never read the words" : "the field did not take the words";
    platform::stage_log_write(kOnlineTakeStage, take_log_prefix(take) + " not inserted (" + std::string(cause) +
                                                    "): " + (clipboard_kept ? "copied for Ctrl+V" : "Copy offered"));
    if (current) s.pill.sound_cue(take, kCueProblem);
    if (clipboard_kept) {
      s.pill.post(take, notice("warning", "Text not inserted", "Copied to clipboard. Press Ctrl+V to paste.", true));
    } else {
      s.pill.offer_copy(take, std::move(check.text), "The app didn\u2019t take the text.",
                        std::move(check.second_text));
    }
    return;
  }
  if (current) s.pill.sound_cue(take, kCueProblem);
  s.pill.post(take, warning_notice(kCouldNotInsert));
}

void handle_not_typed(const DeliveryServices& s, const NotTyped& n) {
  platform::stage_log_write(kOnlineTakeStage,
                            take_log_prefix(n.take) + " not typed at " + n.place + ": " + runtime_part(n.runtime));
  if (!n.password_field && is_signed_in_account(s, n.account)) {
    s.pill.offer_copy(n.take, n.text, s.insertion.not_inserted_message(n.reason), n.second_text);
    return;
  }
  s.pill.post(n.take, warning_notice(kCouldNotInsert));
}

std::string runtime_steps_text(const std::vector<std::string>& steps) {
  if (steps.empty()) return "none";
  std::string text;
  for (const auto& step : steps) {
    if (!text.empty()) text += ", ";
    text += step;
  }
  return text;
}

}  // namespace zuvo::hub::dictation::take
