#include "hub/dictation/insertion/context.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "hub/dictation/insertion/caret.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

using std::chrono::milliseconds;

Instant now() { return std::chrono::steady_clock::now(); }

void log_paste(std::string_view detail) { platform::stage_log_write("paste", detail); }

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t count_characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return !is_continuation(c); }));
}

void read_preceding_text(InsertionServices& services, os::WindowId window, std::uint64_t take,
                         std::uint64_t pointer_count) {
  const Instant started = now();
  const CaretRead read = read_text_before_caret(services, window);
  const auto ms = std::chrono::duration_cast<milliseconds>(now() - started).count();
  const std::string what = read ? fmt::format("{} characters", count_characters(*read))
                                : fmt::format("not readable ({})", read.error());
  log_paste(fmt::format("take=g{} text before the caret: {} in {} ms", take, what, ms));
  InsertionContext context{.preceding = read ? std::optional<std::string>(*read) : std::nullopt,
                           .take = take,
                           .window = window,
                           .pointer_count = pointer_count,
                           .password = !read && read.error() == "a password field"};
  {
    std::lock_guard lock(services.context.mutex);
    services.context.value = std::move(context);
  }
  ContextRequest& request = services.context_request;
  {
    std::lock_guard lock(request.mutex);
    request.wanted = 0;
  }
  request.changed.notify_all();
  request.running.store(false);
}

}  // namespace

std::string tail_characters(std::string_view utf8, std::size_t count) {
  std::size_t at = utf8.size();
  std::size_t seen = 0;
  while (at > 0) {
    std::size_t start = at - 1;
    while (start > 0 && is_continuation(utf8[start])) --start;
    if (seen == count) break;
    at = start;
    ++seen;
  }
  return std::string(utf8.substr(at));
}

void start_context_capture(InsertionServices& services, std::uint64_t take) {
  const os::WindowId window = services.desktop.foreground.foreground_window();
  if (window == os::kNoWindow) return;
  auto watcher = start_field_watcher(services, window);
  std::optional<FieldSnapshot> old;
  {
    std::lock_guard lock(services.field_snapshot.mutex);
    old = std::exchange(services.field_snapshot.value, FieldSnapshot{take, window, std::move(watcher)});
  }
  old.reset();  // the replaced watcher is dropped outside the lock
  const std::uint64_t pointer_count = services.counters.pointer_activity.load();
  ContextRequest& request = services.context_request;
  {
    std::lock_guard lock(request.mutex);
    request.wanted = take;
  }
  request.changed.notify_all();
  bool idle = false;
  if (!request.running.compare_exchange_strong(idle, true)) return;  // this take gets no fresh context
  const bool started = services.threads.spawn("zuvo-dictation-context", [&services, window, take, pointer_count](std::stop_token) {
    read_preceding_text(services, window, take, pointer_count);
  });
  if (!started) {
    request.running.store(false);
    {
      std::lock_guard lock(request.mutex);
      if (request.wanted == take) request.wanted = 0;
    }
    request.changed.notify_all();
  }
}

bool wait_password_verdict(InsertionServices& services, std::uint64_t take) {
  ContextRequest& request = services.context_request;
  {
    std::unique_lock lock(request.mutex);
    request.changed.wait_for(lock, std::chrono::seconds(1), [&] { return request.wanted != take; });
  }
  std::lock_guard lock(services.context.mutex);
  return services.context.value && services.context.value->take == take && services.context.value->password;
}

SpacingResult apply_insertion_spacing(InsertionServices& services, std::uint64_t take, std::string_view text,
                                      os::WindowId window, bool skip, bool no_capitalisation) {
  if (skip) return {std::string(text), kContextUnknown};
  std::optional<InsertionContext> record;
  {
    std::lock_guard lock(services.context.mutex);
    record = std::exchange(services.context.value, std::nullopt);
  }
  std::uint8_t state = kContextUnknown;
  std::optional<std::string> field_text;
  if (record && record->take == take && record->window == window) {
    if (record->password) return {std::string(text), kContextPassword};
    if (services.counters.pointer_activity.load() == record->pointer_count && record->preceding) {
      state = kContextKnown;
      field_text = record->preceding;
    }
  }
  std::optional<std::string> last;
  if (!field_text || field_text->empty()) {
    std::lock_guard lock(services.last.mutex);
    const auto& value = services.last.value;
    if (value && value->window == window && now() - value->inserted_at <= kLastInsertionFresh &&
        services.counters.user_input.load() == value->user_input) {
      last = value->tail;
    }
  }
  std::optional<std::string> preceding;
  if (field_text && (!field_text->empty() || !last)) preceding = field_text;

  bool capitalise = false;
  if (!no_capitalisation) {
    capitalise = true;
    if (services.setting_bool) capitalise = services.setting_bool("smartCapitalize").value_or(true);
  }
  nlohmann::json request = {{"policy", "textRewrite"},
                            {"operation", "insertionSpacing"},
                            {"text", text},
                            {"precedingContext", preceding ? nlohmann::json(*preceding) : nlohmann::json()},
                            {"lastInsertion", last ? nlohmann::json(*last) : nlohmann::json()},
                            {"smartSpacing", true},
                            {"capitalizeAtSentenceStart", capitalise}};
  std::string result(text);
  if (services.text_rewrite) {
    if (auto answer = services.text_rewrite(request.dump())) {
      const auto parsed = nlohmann::json::parse(*answer, nullptr, false);
      if (parsed.is_object() && parsed.contains("text") && parsed["text"].is_string()) {
        result = parsed["text"].get<std::string>();
      }
    }
  }
  const std::string_view source = preceding ? "the field" : last ? "Zuvo's last insertion" : "nothing (unknown)";
  const bool space_added = count_characters(result) > count_characters(text);
  log_paste(fmt::format("take=g{} spacing from {}: {}", take, source, space_added ? "a space added" : "no space added"));
  {
    std::lock_guard lock(services.pending.mutex);
    services.pending.value = PendingInsertion{result, take, window};
  }
  return {result, state};
}

}  // namespace zuvo::hub::dictation::insertion
