#include "hub/dictation/cleanup_local/take_cleanup.h"

#include <fmt/format.h>

#include "core/dictation/cleanup/blanks.h"
#include "core/dictation/cleanup/chat_request.h"
#include "hub/dictation/cleanup_local/cleanup_engine.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

namespace chat = core::dictation::cleanup;
using SteadyClock = std::chrono::steady_clock;
using chat::trim_blanks;

constexpr std::int64_t kBudgetCeilingMs = 12000;

// Decodes UTF-8 leniently (a bad byte is one character) and calls `fn` per code point.
template <class F>
void for_each_char(std::string_view s, F&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      fn(U'\uFFFD', i, 1);
      ++i;
      continue;
    }
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    fn(c, i, n);
    i += n;
  }
}

std::size_t char_count(std::string_view s) {
  std::size_t count = 0;
  for_each_char(s, [&](char32_t, std::size_t, std::size_t) { ++count; });
  return count;
}

std::vector<std::string_view> prompt_lines() {
  std::vector<std::string_view> lines;
  std::string_view rest = chat::cleanup_system_prompt();
  for (;;) {
    const auto lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(rest);
      return lines;
    }
    lines.push_back(rest.substr(0, lf));  // keeps its CR
    rest.remove_prefix(lf + 1);
  }
}

}  // namespace

std::int64_t cleanup_answer_token_limit(std::string_view transcript, std::size_t estimated_tokens) {
  std::int64_t wide = 0;
  for_each_char(trim_blanks(transcript), [&](char32_t c, std::size_t, std::size_t) { wide += c >= 0x250 ? 1 : 0; });
  const std::int64_t e = std::max(static_cast<std::int64_t>(estimated_tokens), (wide + 1) / 2);
  return (13 * e + 9) / 10 + 20;
}

std::string tidy_cleanup_answer(std::string_view answer, std::string_view transcript) {
  if (const auto think = answer.rfind("</think>"); think != std::string_view::npos) {
    answer.remove_prefix(think + std::string_view("</think>").size());
  }
  answer = trim_blanks(answer);
  const std::string_view trimmed_transcript = trim_blanks(transcript);
  constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {"\"", "\""}, {"\u201C", "\u201D"}, {"'", "'"}};
  for (const auto& [open, close] : kPairs) {
    if (trimmed_transcript.starts_with(open) || char_count(answer) < 2 || !answer.starts_with(open) ||
        !answer.ends_with(close) || answer.size() < open.size() + close.size()) {
      continue;
    }
    const std::string_view inner = answer.substr(open.size(), answer.size() - open.size() - close.size());
    if (inner.find(open) == std::string_view::npos && inner.find(close) == std::string_view::npos) {
      answer = trim_blanks(inner);
    }
    break;
  }
  if (answer == "EMPTY") return {};
  return std::string(answer);
}

std::optional<LocalCleanupBudget> plan_local_cleanup(LocalCleanupEngine* engine, std::string_view transcript,
                                                     const chat::LocalCleanupOptions& options) {
  if (engine == nullptr || engine->usable_model() == nullptr || !engine->server_program()) return std::nullopt;
  const auto& plan_cleanup = engine->neighbours().plan_cleanup;
  if (!plan_cleanup) return std::nullopt;
  const CleanupPlan plan = plan_cleanup({.speed = engine->speed(),
                                         .transcript = transcript,
                                         .level = options.level,
                                         .destination = options.destination.value_or(""),
                                         .list_marker_set = options.list_marker.has_value(),
                                         .engine_kind = "local",
                                         .budget_ceiling_ms = kBudgetCeilingMs});
  if (!plan.applies) return std::nullopt;
  if (engine->running()) {
    if (plan.has_estimate && plan.estimated_ms > plan.budget_ms) {
      platform::stage_log_write("local cleanup", fmt::format("skipped: this PC needs about {} ms, more than the take's {} ms",
                                                             plan.estimated_ms, plan.budget_ms));
      return std::nullopt;
    }
    return LocalCleanupBudget{std::chrono::milliseconds(plan.budget_ms), plan.route};
  }
  engine->ensure_started("take");
  platform::stage_log_write("local cleanup", "skipped: the model is not loaded yet");
  return std::nullopt;
}

LocalCleanupOutcome clean_up_take_locally(LocalCleanupEngine* engine, std::string_view transcript,
                                          const chat::LocalCleanupOptions& options,
                                          const std::vector<std::string>& terms, std::chrono::milliseconds budget) {
  const auto fail = [](std::string_view reason) { return LocalCleanupOutcome{std::nullopt, std::string(reason)}; };
  if (engine == nullptr) return fail("not started");
  const auto start = SteadyClock::now();
  const auto deadline = start + budget;
  engine->ensure_started("take");
  const auto server = engine->wait_running(deadline);
  if (!server) return fail("model not loaded in time");
  engine->touch_last_use();
  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  if (remaining < std::chrono::milliseconds(100)) return fail("no time left");

  const auto& n = engine->neighbours();
  const std::string message = chat::build_cleanup_user_message(transcript, options, terms);
  const std::size_t estimate = n.estimate_text_tokens ? n.estimate_text_tokens(transcript) : 0;
  const auto answer = chat::request_chat_completion(engine->http(), server->port, server->key.view(), message,
                                                    cleanup_answer_token_limit(transcript, estimate), remaining);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  if (answer) {
    engine->record_speed("completed", transcript, elapsed);
  } else if (answer.error() == chat::ChatFailure::TimedOut) {
    engine->record_speed("timed_out", transcript, elapsed);
  }
  if (!answer) return fail(chat::chat_failure_text(answer.error()));

  std::string tidied = tidy_cleanup_answer(*answer, transcript);
  if (!n.check_cleanup_answer) return fail("unreadable answer");
  const CleanupVerdict verdict = n.check_cleanup_answer(transcript, tidied, prompt_lines(), {});
  if (!verdict.accepted) return fail(verdict.reason.empty() ? "empty answer" : verdict.reason);
  // The check accepts an empty answer for a transcript without letters; no text comes of it.
  if (tidied.empty()) return fail("empty answer");
  return {std::move(tidied), {}};
}

std::optional<LocalCleanupBudget> plan_local_cleanup(std::string_view transcript,
                                                     const chat::LocalCleanupOptions& options) {
  return plan_local_cleanup(local_cleanup_engine().get(), transcript, options);
}

LocalCleanupOutcome clean_up_take_locally(std::string_view transcript, const chat::LocalCleanupOptions& options,
                                          const std::vector<std::string>& terms, std::chrono::milliseconds budget) {
  return clean_up_take_locally(local_cleanup_engine().get(), transcript, options, terms, budget);
}

}  // namespace zuvo::hub::dictation::cleanup_local
