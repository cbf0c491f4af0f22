#include "hub/dictation/insertion/paste_field.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/utf.h"
#include "hub/dictation/insertion/insertion_services.h"

namespace zuvo::hub::dictation::insertion {

struct FieldWatchChannels {
  std::mutex mutex;
  std::condition_variable_any changed;
  os::WindowId window = os::kNoWindow;
  std::optional<FieldCheckRequest> request;
  bool handle_dropped = false;
  std::vector<FieldWatchResult> results;
  bool thread_ended = false;
  bool capture_done = false;
};

namespace {

using std::chrono::milliseconds;

Instant now() { return std::chrono::steady_clock::now(); }

os::ProcessId window_process(os::Windows& windows, os::WindowId window) {
  const auto info = windows.window_info(window);
  return info ? info->process_id : 0;
}

std::uint64_t minus_or_zero(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

void run_field_watcher(InsertionServices& services, const std::shared_ptr<FieldWatchChannels>& channels,
                       std::stop_token stop) {
  struct EndMark {
    FieldWatchChannels& c;
    ~EndMark() {
      {
        std::lock_guard lock(c.mutex);
        c.thread_ended = true;
      }
      c.changed.notify_all();
    }
  } end_mark{*channels};

  const os::WindowId window = channels->window;
  const auto capture = capture_field(services, window);
  FieldCheckRequest request;
  {
    std::unique_lock lock(channels->mutex);
    channels->capture_done = true;
    channels->changed.notify_all();
    channels->changed.wait_for(lock, stop, std::chrono::seconds(120),
                               [&] { return channels->request.has_value() || channels->handle_dropped; });
    if (!channels->request) return;
    request = *channels->request;
  }

  std::uint8_t verdict = kUndecided;
  bool ask_text_box = false;
  const bool usable = capture && capture->captured_at <= request.watch_created &&
                      capture->synthetic_input + 1 == request.synthetic_input;
  if (usable) {
    const std::uint64_t units = request.text_units + (request.space_split ? 1 : 0);
    const Instant last_moment = request.keys_done + milliseconds(1500);
    for (const int ms : {100, 300, 1000}) {
      const Instant at = request.keys_done + milliseconds(ms);
      if (at > last_moment) break;
      {
        std::unique_lock lock(channels->mutex);
        channels->changed.wait_until(lock, stop, at, [] { return false; });
      }
      if (stop.stop_requested()) return;
      if (services.counters.synthetic_input.load() != request.synthetic_input) {
        ask_text_box = true;
        break;
      }
      const FieldState after = read_field_state(services, *capture);
      if (!after.readable) {
        ask_text_box = true;
        break;
      }
      verdict = compare_landing(capture->state, after, units, ms == 1000);
      if (verdict != kUndecided) break;
    }
  } else {
    ask_text_box = request.not_terminal;
  }
  const bool no_text_box = ask_text_box && focus_lacks_text_box(services, window);
  {
    std::lock_guard lock(channels->mutex);
    channels->results.push_back({no_text_box ? kMissed : kInField, verdict, now()});
  }
}

}  // namespace

ElementKind classify_element(const os::ElementInfo& element) {
  ElementKind kind;
  kind.document = element.control_type == os::control_type::kDocument;
  kind.edit = element.control_type == os::control_type::kEdit;
  kind.text_pattern = element.has_text_pattern;
  kind.value_writable = element.has_value_pattern ? (element.read_only ? 1 : 0) : 2;
  return kind;
}

bool field_still_current(InsertionServices& services, const FieldCapture& capture) {
  auto& counters = services.counters;
  auto& foreground = services.desktop.foreground;
  auto& uia = services.desktop.ui_automation;
  if (counters.user_input.load() != capture.user_input) return false;
  if (foreground.foreground_window() != capture.window) return false;
  const auto focused = uia.focused_element();
  if (!focused || *focused != capture.element) return false;
  const auto info = uia.element(*focused);
  if (!info || info->is_password) return false;
  const os::ProcessId process = window_process(services.desktop.windows, foreground.foreground_window());
  if (process == 0 || process != info->process_id) return false;
  return counters.user_input.load() == capture.user_input && foreground.foreground_window() == capture.window;
}

FieldState read_field_state(InsertionServices& services, const FieldCapture& capture) {
  if (!field_still_current(services, capture)) return {};
  auto& uia = services.desktop.ui_automation;
  const auto info = uia.element(capture.element);
  if (!info) return {};
  FieldState state{.readable = true};
  if (info->has_text_pattern) {
    if (auto content = uia.text_content(capture.element)) {
      const std::u16string& text = content->text;
      if (text.size() < kUnreadableLength) {
        state.length_known = true;
        // A lone object mark or the field's own name shown as a placeholder is an empty field.
        state.length = (text == u"\uFFFC" || text == capture.element_name) ? 0 : text.size();
      }
      if (content->selections.size() == 1) {
        const os::TextRange range = content->selections.front();
        const std::uint64_t selected = range.end >= range.start ? range.end - range.start : 0;
        if (selected < kUnreadableLength && range.start < kUnreadableLength) {
          state.caret_known = true;
          state.caret = range.start;
          state.selection = selected;
        }
      }
    }
  }
  // Classic edit controls without the Text pattern answer window messages on
  // Windows; the desktop here offers none, so their caret and length stay unknown.
  if (!field_still_current(services, capture)) return {};
  return state;
}

std::optional<FieldCapture> capture_field(InsertionServices& services, os::WindowId window) {
  const std::uint64_t user = services.counters.user_input.load();
  const std::uint64_t synthetic = services.counters.synthetic_input.load();
  auto& uia = services.desktop.ui_automation;
  const auto focused = uia.focused_element();
  if (!focused) return std::nullopt;
  FieldCapture capture{.element = *focused,
                       .window = window,
                       .user_input = user,
                       .synthetic_input = synthetic,
                       .captured_at = now()};
  if (auto info = uia.element(*focused)) capture.element_name = base::utf8_to_utf16_lossy(info->name);
  capture.state = read_field_state(services, capture);
  if (!capture.state.readable) return std::nullopt;
  if (!capture.state.caret_known && !capture.state.length_known) return std::nullopt;
  if (services.counters.synthetic_input.load() != synthetic) return std::nullopt;
  return capture;
}

bool focus_lacks_text_box(InsertionServices& services, os::WindowId expected_window) {
  const Instant deadline = now() + milliseconds(300);
  auto& uia = services.desktop.ui_automation;
  if (services.desktop.foreground.foreground_window() != expected_window) return false;
  const auto focused = uia.focused_element();
  if (!focused) return false;
  const auto info = uia.element(*focused);
  if (!info) return false;
  const ElementKind kind = classify_element(*info);
  if (kind.edit) return false;
  std::optional<os::ElementId> at = *focused;
  if (kind.document) {
    if (kind.value_writable != 1) return false;
    for (int step = 0; step < 16 && now() < deadline; ++step) {
      at = uia.parent(*at);
      if (!at) return now() < deadline;
      const auto parent = uia.element(*at);
      if (!parent) return false;
      if (classify_element(*parent).document) return false;
    }
    return now() < deadline;
  }
  if (kind.text_pattern || kind.value_writable == 0) return false;
  for (int step = 0; step < 16 && now() < deadline; ++step) {
    at = uia.parent(*at);
    if (!at) return false;
    const auto parent = uia.element(*at);
    if (!parent) return false;
    const ElementKind parent_kind = classify_element(*parent);
    if (parent_kind.document) return now() < deadline;
    if (parent_kind.text_pattern) return false;
  }
  return false;
}

std::uint8_t compare_landing(const FieldState& before, const FieldState& after, std::uint64_t inserted_units,
                             bool last_read) {
  if (!after.readable) return kUndecided;
  const bool lengths = before.length_known && after.length_known;
  const bool carets = before.caret_known && after.caret_known;
  const bool length_ok =
      lengths && after.length == minus_or_zero(before.length, before.selection) + inserted_units;
  const bool caret_ok = carets && after.caret == before.caret + inserted_units && after.selection == 0;
  if ((length_ok && (caret_ok || !carets)) || (caret_ok && !lengths)) return kInField;
  if (last_read && after == before) return kMissed;
  return kUndecided;
}

FieldWatcher::FieldWatcher(std::shared_ptr<FieldWatchChannels> channels) : channels_(std::move(channels)) {}

FieldWatcher& FieldWatcher::operator=(FieldWatcher&& other) noexcept {
  if (this != &other) {
    drop();
    channels_ = std::move(other.channels_);
  }
  return *this;
}

FieldWatcher::~FieldWatcher() { drop(); }

void FieldWatcher::drop() {
  if (!channels_) return;
  {
    std::lock_guard lock(channels_->mutex);
    channels_->handle_dropped = true;
  }
  channels_->changed.notify_all();
  channels_.reset();
}

os::WindowId FieldWatcher::window() const { return channels_ ? channels_->window : os::kNoWindow; }

void FieldWatcher::send_check(const FieldCheckRequest& request) {
  if (!channels_) return;
  {
    std::lock_guard lock(channels_->mutex);
    if (!channels_->request) channels_->request = request;
  }
  channels_->changed.notify_all();
}

std::vector<FieldWatchResult> FieldWatcher::drain_results() {
  if (!channels_) return {};
  std::lock_guard lock(channels_->mutex);
  return std::exchange(channels_->results, {});
}

bool FieldWatcher::wait_captured(std::chrono::milliseconds timeout) const {
  if (!channels_) return false;
  std::unique_lock lock(channels_->mutex);
  return channels_->changed.wait_for(lock, timeout, [&] { return channels_->capture_done || channels_->thread_ended; });
}

bool FieldWatcher::results_closed() const {
  if (!channels_) return true;
  std::lock_guard lock(channels_->mutex);
  return channels_->thread_ended;
}

std::optional<FieldWatcher> start_field_watcher(InsertionServices& services, os::WindowId window) {
  auto channels = std::make_shared<FieldWatchChannels>();
  channels->window = window;
  const bool started = services.threads.spawn(
      "zuvo-paste-field",
      [&services, channels](std::stop_token stop) { run_field_watcher(services, channels, stop); });
  if (!started) return std::nullopt;
  return FieldWatcher(std::move(channels));
}

}  // namespace zuvo::hub::dictation::insertion
