#include "hub/dictation/insertion/paste.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <variant>

#include "base/utf.h"
#include "hub/dictation/input_threads/key_release_wait.h"
#include "hub/dictation/input_threads/paste_thread.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/paste_apps.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using std::chrono::milliseconds;

Instant now() { return std::chrono::steady_clock::now(); }

std::int64_t ms_between(Instant from, Instant to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

void log_paste(std::string_view detail) { platform::stage_log_write("paste", detail); }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool has_control_character(std::string_view utf8) {
  const std::u16string units = base::utf8_to_utf16_lossy(utf8);
  return std::ranges::any_of(units, [](char16_t u) { return is_control(u); });
}

bool is_white_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::uint8_t keys_status(std::uint32_t taken, std::uint32_t total) {
  if (total == 0 || taken == 0) return kKeysNone;
  return taken == total ? kKeysAll : kKeysSome;
}

std::string bool_text(bool value) { return value ? "true" : "false"; }

PasteOutcome type_with_file_tags(InsertionServices& services, input_threads::ThreadMailbox& mailbox, os::Clock& clock,
                                 std::uint64_t g, const std::optional<PasteTarget>& target,
                                 const std::vector<Segment>& segments, std::uint8_t plan_flag) {
  const PasteTarget to = target.value_or(PasteTarget{});
  auto watch = new_typed_landing_watch(now());
  arm_return_watch(services, g, to.window, watch);
  std::uint64_t taken = 0;
  std::uint64_t total = 0;
  std::size_t attached = 0;
  std::size_t as_text = 0;
  bool drop_space = false;
  for (const Segment& segment : segments) {
    bool all_taken = true;
    if (const auto* run = std::get_if<TextRun>(&segment)) {
      std::string_view text = run->text;
      if (drop_space && text.starts_with(' ')) text.remove_prefix(1);
      drop_space = false;
      if (text.empty()) continue;
      const KeysSent sent = type_text(services.desktop.keyboard, text);
      taken += sent.taken;
      total += sent.total;
      all_taken = sent.taken == sent.total;
    } else {
      const FileTag& tag = std::get<FileTag>(segment);
      const FileTagTyped typed =
          type_file_tag(services, mailbox, clock, g, to, tag.trigger, tag.name, tag.typed_prefix);
      taken += typed.sent;
      total += typed.total;
      all_taken = typed.sent == typed.total;
      drop_space = false;
      if (all_taken && typed.accepted) {
        const bool enter = press_enter_and_pump(services, mailbox, clock);
        taken += enter ? 2 : 0;
        total += 2;
        all_taken = enter;
        if (enter) {
          ++attached;
          drop_space = true;
        } else {
          ++as_text;
        }
      } else {
        ++as_text;
      }
    }
    if (!all_taken) break;
  }
  log_paste(fmt::format("take=g{} typed with file tags ({} of {} keys sent): {} attached, {} left as text", g, taken,
                        total, attached, as_text));
  const std::uint8_t keys = total == 0 || taken == 0 ? kKeysNone : (taken == total ? kKeysAll : kKeysSome);
  return {target, std::nullopt, plan_flag, false, keys};
}

}  // namespace

PasteOutcome insert_text(InsertionServices& services, PasteThreadState& state, PasteRequest& request,
                         input_threads::ThreadMailbox& mailbox, os::Clock& clock) {
  const Instant t0 = now();
  const std::uint64_t g = request.take;
  auto& keyboard = services.desktop.keyboard;

  // 1. The user's keys come up first.
  KeyboardSnapshot held_snapshot;
  (void)input_threads::wait_for_key_release(keyboard, clock, mailbox, kChordCtrlV, milliseconds(1500), t0,
                                            &held_snapshot);

  // 2. Let the previous transaction finish while waiting can help.
  while (state.transaction) {
    if (completion_step(services, state)) break;
    const ClipboardRestoreState& policy = state.restore;
    if (!policy.transaction || policy.restore_issued ||
        (policy.dispatched != 0 && policy.restore_at && !policy.read_deadline)) {
      break;
    }
    input_threads::pump_messages_until(mailbox, clock, clock.monotonic_now() + milliseconds(25));
  }

  // 3. Target.
  const os::WindowId window = services.desktop.foreground.foreground_window();
  std::optional<PasteTarget> target;
  if (window != services.pill_window.load()) target = foreground_window_process_path(services.desktop.windows, window);
  const os::WindowId target_window = target ? target->window : os::kNoWindow;

  // 4. Plan.
  std::expected<PastePlan, std::string> plan = std::unexpected(std::string("no plan"));
  if (request.prepare) plan = request.prepare(target);
  if (!plan) {
    log_paste(fmt::format("take=g{} not pasted: the last check said no ({})", g, plan.error()));
    return {target, plan.error(), 0, false, kKeysNone};
  }
  const std::uint8_t plan_flag = plan->plan_flag;

  // 5. Application rules.
  const std::optional<std::string_view> image_name =
      target && target->image_name ? std::optional<std::string_view>(*target->image_name) : std::nullopt;
  const std::uint8_t chord = paste_chord_kind(image_name);
  const bool terminal = windows_terminal_check(image_name);
  const bool hold = needs_chord_hold(image_name);

  // 6. Field watcher: the one started at take start when it fits.
  std::optional<FieldSnapshot> snapshot;
  {
    std::lock_guard lock(services.field_snapshot.mutex);
    snapshot = std::exchange(services.field_snapshot.value, std::nullopt);
  }
  std::optional<FieldWatcher> watcher;
  if (snapshot && snapshot->take == g && snapshot->window == target_window && snapshot->watcher) {
    watcher = std::move(snapshot->watcher);
  } else if (target) {
    snapshot.reset();
    watcher = start_field_watcher(services, target_window);
  }
  snapshot.reset();

  // 7. A leading space that browsers would drop is typed as a key of its own.
  std::string text = plan->text;
  bool split_space = false;
  if (needs_typed_leading_space(image_name) && text.size() >= 2 && text[0] == ' ') {
    const std::u16string units = base::utf8_to_utf16_lossy(std::string_view(text).substr(1, 4));
    if (!units.empty() && !is_white_space(units[0])) {
      split_space = true;
      text.erase(0, 1);
    }
  }

  // 8. Keys still held.
  const DisturbingKeys disturbing =
      mask_allowed_flags(held_snapshot.other_key, held_snapshot.held_modifiers, chord);
  if (disturbing.any()) {
    const std::uint8_t m = disturbing.modifiers;
    log_paste(fmt::format("take=g{} keys still held after {} ms: shift={} ctrl={} alt={} win={} key={}", g,
                          ms_between(t0, now()), bool_text(m & (held::kLShift | held::kRShift)),
                          bool_text(m & (held::kLCtrl | held::kRCtrl)), bool_text(m & (held::kLAlt | held::kRAlt)),
                          bool_text(m & (held::kLWin | held::kRWin)), bool_text(disturbing.other_key)));
  }

  // 9. Typing with file tags.
  if (plan->segments) {
    const bool segment_control = std::ranges::any_of(*plan->segments, [](const Segment& segment) {
      if (const auto* run = std::get_if<TextRun>(&segment)) return has_control_character(run->text);
      return has_control_character(std::get<FileTag>(segment).name);
    });
    if (segment_control) {
      log_paste(fmt::format("take=g{} file tags pasted as text: a line break or tab", g));
    } else {
      return type_with_file_tags(services, mailbox, clock, g, target, *plan->segments, plan_flag);
    }
  }

  const bool control = has_control_character(plan->text);
  // 10. Open the clipboard.
  auto session = state.clip.open_with_retries();
  if (!session) {
    if (control) {
      log_paste(fmt::format(
          "take=g{} not typed: the clipboard is busy and the words have a line break or tab (only pasted)", g));
      return {target, "clipboardUnavailable", plan_flag, false, kKeysNone};
    }
    auto watch = new_typed_landing_watch(now());
    arm_return_watch(services, g, target_window, watch);
    const KeysSent sent = type_text(keyboard, plan->text);
    log_paste(fmt::format("take=g{} clipboard busy: typed {} of {} keys", g, sent.taken, sent.total));
    return {target, std::nullopt, plan_flag, false, keys_status(sent.taken, sent.total)};
  }

  // 11. Take over a transaction still open.
  std::optional<SavedOriginal> carried = take_over_transaction(services, state);

  // 12. Save and put.
  SavedOriginal original = carried ? std::move(*carried) : state.clip.classify_and_save(*session);
  const std::u16string put_units = base::utf8_to_utf16_lossy(text);
  auto put = state.clip.put_text(*session, put_units);
  session.reset();
  if (!put) {
    const std::string reason = put.error().message;
    // Only a put that emptied the clipboard has something to give back.
    if (reason == "the text was refused") {
      if (auto again = state.clip.open_with_retries()) {
        state.clip.restore_backup(*again, original.items);
        again->close();
      }
    }
    if (control) return {target, "clipboardUnavailable", plan_flag, false, kKeysNone};
    auto watch = new_typed_landing_watch(now());
    arm_return_watch(services, g, target_window, watch);
    const KeysSent sent = type_text(keyboard, plan->text);
    log_paste(fmt::format("take=g{} could not publish ({}): typed {} of {} keys", g, reason, sent.taken, sent.total));
    return {target, std::nullopt, plan_flag, false, keys_status(sent.taken, sent.total)};
  }
  const bool delayed = *put;

  // 13. Chord.
  ClipboardTransaction tx;
  tx.backup = std::move(original.items);
  tx.original = original.kind;
  tx.plan_text = base::utf8_to_utf16_lossy(plan->text);
  tx.landing_callback = std::move(plan->landing_callback);
  tx.opaque32 = plan->opaque32;
  tx.opaque16 = plan->opaque16;
  tx.take = g;
  tx.sequence_after_put = state.clip.clipboard().sequence_number();
  const ClipboardRestoreAnswer posted =
      state.restore_event(RestoreEventKind::begin, static_cast<std::uint8_t>(original.kind), carried.has_value());
  const Instant watch_created = now();
  const bool receipt_expected = delayed && state.clip.cell().status().waiting;
  tx.landing = new_paste_landing_watch(watch_created, receipt_expected, watcher.has_value());
  const std::uint64_t synthetic_after_arm = arm_return_watch(services, g, target_window, tx.landing);

  std::optional<KeysSent> space;
  if (split_space) space = type_text(keyboard, " ");
  const KeyboardSnapshot chord_snapshot = keyboard_snapshot(keyboard);
  const std::vector<KeyEvent> keys = build_chord_keys(chord, chord_snapshot.held_modifiers, chord_snapshot.other_key);
  state.clip.cell().set_keys_sent(now());
  std::uint32_t taken = 0;
  if (hold) {
    std::size_t last_down = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!keys[i].up) last_down = i + 1;
    }
    const std::span<const KeyEvent> first(keys.data(), last_down);
    taken = send_key_inputs(keyboard, first);
    if (taken == first.size()) {
      input_threads::pump_messages_until(mailbox, clock, clock.monotonic_now() + milliseconds(30));
      taken += send_key_inputs(keyboard, std::span<const KeyEvent>(keys).subspan(last_down));
    }
  } else {
    taken = send_key_inputs(keyboard, keys);
  }
  const auto total = static_cast<std::uint32_t>(keys.size());
  const std::uint8_t status = keys_status(taken, total);
  const Instant keys_done = now();
  {
    std::lock_guard lock(services.return_watch.mutex);
    if (services.return_watch.take == g) services.return_watch.armed_at = keys_done;
  }
  {
    std::lock_guard lock(tx.landing->mutex);
    tx.landing->deadline = keys_done + kLandingWindow;
    if (status != kKeysAll) {
      tx.landing->reported = kUnread;
      tx.landing->receipt_expected = false;
    }
  }
  if (status != kKeysAll) {
    watcher.reset();
  } else if (watcher) {
    watcher->send_check({.watch_created = watch_created,
                         .keys_done = keys_done,
                         .text_units = put_units.size(),
                         .space_split = split_space,
                         .synthetic_input = synthetic_after_arm,
                         .not_terminal = !terminal});
  }
  tx.field_watcher = std::move(watcher);
  const ClipboardRestoreAnswer sent = status == kKeysNone
                                          ? state.restore_event(RestoreEventKind::not_pasted)
                                          : state.restore_event(RestoreEventKind::pasted, status == kKeysAll ? 1 : 2);
  for (const auto* answer : {&posted, &sent}) {
    if (answer->action == ClipboardRestoreAction::restore || answer->action == ClipboardRestoreAction::restore_final) {
      tx.last_action = answer->action;
      tx.last_action_mode = answer->action_mode;
    }
    tx.timer_pending = answer->wake.has_value();
  }

  // 14. The line.
  std::string space_text;
  if (space) {
    space_text = space->taken == space->total && space->total > 0
                     ? std::string(", space typed")
                     : fmt::format(", space typed {} of {} keys", space->taken, space->total);
  }
  const std::optional<std::string>& note = posted.reason ? posted.reason : posted.note;
  log_paste(fmt::format("take=g{} {} ({} of {} keys sent, {}{}{}{}) original={}{}", g,
                        taken == 0 ? "not pasted" : "pasted", taken, total, chord_name(chord),
                        terminal ? ", terminal" : "", delayed ? ", read receipt" : "", space_text,
                        original_kind_name(tx.original), note ? fmt::format(" ({})", *note) : std::string()));

  // 15. Keep the transaction open for the landing and the restore.
  tx.stored_at = now();
  if (status != kKeysAll && tx.landing_callback) {
    auto callback = std::move(*tx.landing_callback);
    tx.landing_callback.reset();
    if (callback.call) callback.call(callback.delivery, callback.second);
  }
  const bool restore_pending = tx.landing_callback.has_value();
  state.transaction.reset();
  state.transaction = std::move(tx);
  return {target, std::nullopt, plan_flag, restore_pending, status};
}

namespace {

// A queued request: its done is the completion (the bookkeeping after the
// insertion, then the caller's done), answered once as the frame's reply.
struct QueuedPaste : PasteRequest {
  void reply(const PasteOutcome& outcome) {
    PasteDone completion = std::exchange(done, nullptr);
    if (completion) completion(outcome);
  }
};

// The insertion as the paste thread's engine; made and used on that thread.
class InsertionEngine {
 public:
  using Request = QueuedPaste;
  using Outcome = PasteOutcome;
  using Context = input_threads::PasteThreadContext<QueuedPaste>;

  InsertionEngine(InsertionServices& services, bool with_owner)
      : services_(services), state_(services.desktop.clipboard, with_owner) {}

  bool create_clipboard_owner_window() { return state_.clip.has_owner(); }
  Outcome run_paste(Request& request, Context& context) {
    return insert_text(services_, state_, request, context.mailbox, context.clock);
  }
  Outcome internal_failure(const Request&) { return {std::nullopt, std::nullopt, 0, false, kKeysSome}; }
  void drop_clipboard_state() {
    state_.transaction.reset();
    state_.restore = {};
  }
  // Finishes the open transaction, pumping the thread's messages (the reads
  // arrive there); a request that came meanwhile ends the wait and takes the
  // transaction over.
  std::optional<Request> paste_read_wait(Context& context) {
    if (completion_step(services_, state_)) return std::nullopt;
    for (;;) {
      if (auto next = context.try_take()) return next;
      context.pump_messages_until(context.clock.monotonic_now() + milliseconds(25));
      if (completion_step(services_, state_)) return std::nullopt;
    }
  }
  bool restore_pending() { return state_.transaction.has_value(); }
  void flush_delayed_clipboard_text() { state_.clip.materialise_kept_text(); }

 private:
  InsertionServices& services_;
  PasteThreadState state_;
};

base::Result<base::NamedThread> no_paste_thread(std::string, std::function<void()>) {
  return base::fail("thread_not_started", "the paste thread is switched off");
}

}  // namespace

struct PasteService::Thread {
  Thread(InsertionServices& services, PasteOptions options)
      : paste(
            clock,
            [&services, options] { return std::make_unique<InsertionEngine>(services, options.with_clipboard_owner); },
            options.start_thread ? input_threads::PasteThreadStarter(input_threads::start_named_thread)
                                 : input_threads::PasteThreadStarter(no_paste_thread)) {}

  os::RealClock clock;  // the insertion's own times are steady-clock times too
  input_threads::PasteThread<InsertionEngine> paste;
};

PasteService::PasteService(InsertionServices& services, PasteOptions options)
    : services_(services), thread_(std::make_unique<Thread>(services, options)) {}

// The thread runs what is queued and finishes its transaction before this returns.
PasteService::~PasteService() { thread_.reset(); }

void PasteService::complete(std::uint64_t take, const PasteDone& done, const PasteOutcome& outcome) {
  try {
    std::optional<PendingInsertion> pending;
    {
      std::lock_guard lock(services_.pending.mutex);
      if (services_.pending.value && services_.pending.value->take == take) {
        pending = std::exchange(services_.pending.value, std::nullopt);
      }
    }
    {
      std::lock_guard lock(services_.last.mutex);
      if (outcome.keys == kKeysAll) {
        if (pending) {
          services_.last.value = LastInsertion{tail_characters(pending->text, kLastInsertionTail), now(),
                                               pending->window, services_.counters.user_input.load()};
        } else {
          services_.last.value.reset();
        }
      } else if (outcome.keys == kKeysSome) {
        services_.last.value.reset();
      }
    }
    if (outcome.keys == kKeysAll && outcome.plan_flag == 1) {
      forget_last_insertion();
      bool ours = false;
      {
        std::lock_guard lock(services_.return_watch.mutex);
        ReturnWatch& watch = services_.return_watch;
        if (watch.armed_at && watch.take == take && !watch.closed) {
          watch.thread_started = true;
          ours = true;
        }
      }
      if (!ours) {
        log_paste(fmt::format("take=g{} return not pressed: the next paste came first", take));
      } else if (!services_.threads.spawn("zuvo-dictation-return", [this, take](std::stop_token stop) {
                   run_return_thread(services_, take, stop);
                 })) {
        {
          std::lock_guard lock(services_.return_watch.mutex);
          if (services_.return_watch.take == take) services_.return_watch.closed = true;
        }
        log_paste(fmt::format("take=g{} return not pressed: its thread could not start", take));
      }
    }
  } catch (...) {
    log_paste(fmt::format("take=g{} after the paste: spacing or Return failed (internal error)", take));
  }
  if (done) done(outcome);
}

void PasteService::submit_paste_request(std::uint64_t take, PreparePaste prepare, PasteDone done) {
  QueuedPaste request;
  request.prepare = std::move(prepare);
  request.done = [this, take, done = std::move(done)](const PasteOutcome& outcome) { complete(take, done, outcome); };
  request.take = take;
  if (thread_->paste.send(request)) return;
  // No paste thread will run it: answered here, prepare never called.
  log_paste(fmt::format("take=g{} not pasted", take));
  request.reply(PasteOutcome{});
}

void PasteService::forget_last_insertion() {
  std::lock_guard lock(services_.last.mutex);
  services_.last.value.reset();
}

}  // namespace zuvo::hub::dictation::insertion
