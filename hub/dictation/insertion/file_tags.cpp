#include "hub/dictation/insertion/file_tags.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <thread>

#include "base/utf.h"
#include "hub/dictation/insertion/coding_apps.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/dictation/insertion/synthetic_keys.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using namespace std::chrono_literals;

constexpr auto kArmWait = 300ms;
constexpr auto kShownWait = 1300ms;    // after the keys: the watcher's 1.2 s and a margin
constexpr auto kGoWait = 1300ms;       // the watcher's wait for the keys
constexpr auto kListWatch = 1200ms;
constexpr auto kGoPoll = 5ms;
constexpr auto kListPoll = 40ms;
constexpr auto kEnterPump = 120ms;
constexpr auto kPumpSlice = 25ms;

void log_paste(std::string_view detail) { platform::stage_log_write("paste", detail); }

// The watch and, while the typing side waits, its mailbox, so that the
// watcher's news ends the wait at once.
struct SharedWatch {
  FileTagWatch watch;
  std::mutex mutex;  // guards wake
  input_threads::ThreadMailbox* wake = nullptr;

  void notify() {
    std::lock_guard lock(mutex);
    if (wake) wake->post({});
  }
};

void pump_until(input_threads::ThreadMailbox& mailbox, os::Clock& clock, std::chrono::milliseconds limit,
                const std::atomic<bool>& flag) {
  const os::SteadyTime deadline = clock.monotonic_now() + limit;
  while (!flag.load()) {
    const os::SteadyTime now = clock.monotonic_now();
    if (now >= deadline) break;
    input_threads::pump_messages_until(mailbox, clock, std::min(deadline, now + kPumpSlice));
  }
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  return base::ascii_lower(text).find(base::ascii_lower(part)) != std::string::npos;
}

bool ends_a_name(char c) {
  const auto u = static_cast<unsigned char>(c);
  const bool letter_or_digit =
      (u >= 0x80) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return !(letter_or_digit || c == '-' || c == '.' || c == '_');
}

// How many places of the window show the tag; none when the search fails.
std::optional<std::uint64_t> match_file_list(os::UiAutomation& uia, os::ElementId root, os::ProcessId process,
                                             const std::string& name, bool prefix_typed) {
  if (prefix_typed) {
    const auto focused = uia.focused_element();
    if (!focused) return std::nullopt;
    const auto info = uia.element(*focused);
    if (!info) return std::nullopt;
    if (info->process_id != process || !info->name.starts_with(name)) return 0;
    return info->name.size() == name.size() || ends_a_name(info->name[name.size()]) ? 1 : 0;
  }
  const std::int32_t list_types[] = {os::control_type::kList, os::control_type::kListItem};
  const auto is_list = control_type_condition(list_types);
  if (!is_list) return std::nullopt;
  std::uint64_t count = 0;
  for (const os::ElementInfo& list : uia.find_all(root, *is_list)) {
    for (const os::ElementInfo& match :
         uia.find_all(list.id, [&](const os::ElementInfo& e) { return contains_ignoring_case(e.name, name); })) {
      if (match.id != list.id) ++count;  // descendants only
    }
  }
  return count;
}

}  // namespace

void watch_file_list(InsertionServices& services, os::WindowId window, const std::string& name, bool prefix_typed,
                     FileTagWatch& watch, std::stop_token stop) {
  auto& uia = services.desktop.ui_automation;
  const auto info = services.desktop.windows.window_info(window);
  const auto root = uia.element_from_window(window);
  if (!info || !root) return;
  const auto first = match_file_list(uia, *root, info->process_id, name, prefix_typed);
  if (!first || watch.go.load()) return;
  watch.armed.store(true);

  const auto armed_at = std::chrono::steady_clock::now();
  while (!watch.go.load()) {
    if (stop.stop_requested() || std::chrono::steady_clock::now() - armed_at >= kGoWait) return;
    std::this_thread::sleep_for(kGoPoll);
  }
  const auto go_at = std::chrono::steady_clock::now();
  for (;;) {
    const auto elapsed = std::chrono::steady_clock::now() - go_at;
    if (stop.stop_requested() || elapsed >= kListWatch) return;
    const auto count = match_file_list(uia, *root, info->process_id, name, prefix_typed);
    if (count && *count > *first) {
      watch.shown_after_ms.store(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - go_at).count()));
      watch.shown.store(true);
      return;
    }
    std::this_thread::sleep_for(kListPoll);
  }
}

FileTagTyped type_file_tag(InsertionServices& services, input_threads::ThreadMailbox& mailbox, os::Clock& clock,
                           std::uint64_t take, const PasteTarget& target, char32_t trigger, std::string_view name,
                           const std::optional<std::string>& typed_prefix) {
  auto& keyboard = services.desktop.keyboard;
  const std::string_view prefix =
      typed_prefix && typed_prefix->size() <= name.size() && name.starts_with(*typed_prefix) ? *typed_prefix : name;
  std::string leader;
  base::append_utf8(leader, trigger);
  if (prefix.empty()) {
    const KeysSent sent = type_text(keyboard, leader + std::string(name));
    return {sent.taken, sent.total, false};
  }

  auto shared = std::make_shared<SharedWatch>();
  {
    std::lock_guard lock(shared->mutex);
    shared->wake = &mailbox;
  }
  struct Unhook {
    SharedWatch& shared;
    ~Unhook() {
      std::lock_guard lock(shared.mutex);
      shared.wake = nullptr;
    }
  } unhook{*shared};

  const bool prefix_shorter = prefix.size() < name.size();
  const bool started = services.threads.spawn(
      "zuvo-dictation-file-tag",
      [&services, shared, window = target.window, name = std::string(name), prefix_shorter](std::stop_token stop) {
        watch_file_list(services, window, name, prefix_shorter, shared->watch, stop);
        shared->watch.armed.store(true);
        shared->watch.done.store(true);
        shared->notify();
      });
  if (!started) {
    shared->watch.armed.store(true);
    shared->watch.done.store(true);
  }
  // The first look must see the list as it was before the keys.
  pump_until(mailbox, clock, kArmWait, shared->watch.armed);

  const KeysSent sent = type_text(keyboard, leader + std::string(prefix));
  shared->watch.go.store(true);
  pump_until(mailbox, clock, kShownWait, shared->watch.done);

  const bool shown = shared->watch.shown.load();
  log_paste(fmt::format("take=g{} file tag: {}", take,
                        shown ? fmt::format("the app's file list showed it {} ms after its keys",
                                            shared->watch.shown_after_ms.load())
                              : fmt::format("no file list within {} ms: left as text", kListWatch.count())));
  FileTagTyped answer{sent.taken, sent.total, false};
  answer.accepted = shown && services.desktop.foreground.foreground_window() == target.window;
  if (prefix_shorter && !answer.accepted && sent.total > 0 && sent.taken == sent.total) {
    const KeysSent rest = type_text(keyboard, name.substr(prefix.size()));
    answer.sent += rest.taken;
    answer.total += rest.total;
  }
  return answer;
}

bool press_enter_and_pump(InsertionServices& services, input_threads::ThreadMailbox& mailbox, os::Clock& clock) {
  services.counters.synthetic_input.fetch_add(1);
  const KeyEvent keys[] = {{os::vk::kReturn, false, false}, {os::vk::kReturn, true, false}};
  const bool taken = send_key_inputs(services.desktop.keyboard, keys) == 2;
  input_threads::pump_messages_until(mailbox, clock, clock.monotonic_now() + kEnterPump);
  return taken;
}

}  // namespace zuvo::hub::dictation::insertion
