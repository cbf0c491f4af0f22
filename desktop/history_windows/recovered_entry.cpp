#include "desktop/history_windows/recovered_entry.h"

#include <cmath>
#include <limits>

#include "base/time.h"
#include "desktop/history_windows/history_ids.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

std::int64_t whole_ms(double seconds) {
  const double ms = seconds * 1000.0;
  if (std::isnan(ms)) return 0;
  if (ms >= 9.223372036854775807e18) return std::numeric_limits<std::int64_t>::max();
  if (ms <= -9.223372036854775808e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);  // toward zero
}

}  // namespace

std::optional<HistoryEntry> recovered_take_entry(std::string_view terminal, std::string_view take_id,
                                                 const std::optional<RecoveryTakeFacts>& facts,
                                                 std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                 std::int32_t offset_minutes) {
  auto id = history_id_lower(take_id);
  if (!id) return std::nullopt;
  const std::uint32_t given = facts ? facts->sample_rate : 0;
  const std::uint32_t rate = given >= 1 && given <= 192000 ? given : 16000;
  std::int64_t when = fallback_ms;
  if (facts) {
    const auto started = whole_ms(facts->started_at_seconds);
    if (started >= 1) when = started;
  }
  const double seconds = static_cast<double>(audio_bytes / 2) / static_cast<double>(rate);

  json entry = json::object();
  entry["id"] = *id;
  entry["date"] = local_rfc3339_millis(when, offset_minutes);
  entry["text"] = "";
  entry["words"] = 0;
  entry["chars"] = 0;
  entry["seconds"] = seconds;
  entry["engine"] = terminal == kKeptFromSavedRecordings ? "kept-from-saved-recordings" : "recovered-after-close";
  entry["terminal"] = std::string(terminal);
  entry["recording"] = {
      {"file", recording_file_name(*id)},
      {"sampleRate", rate},
      {"accountScope", facts && facts->account_scope ? json(*facts->account_scope) : json(nullptr)},
      {"requiresLocal", facts ? facts->requires_local : true},
  };
  if (facts && facts->translate_target) entry["translateTarget"] = *facts->translate_target;
  entry["transcriptOrigin"] = {{"rawTranscript", ""}, {"unavailableReason", std::string(terminal)}};
  if (facts && facts->account_scope) {
    entry["journalOwner"] = *facts->account_scope;
    if (facts->journal_environment) entry["journalEnvironment"] = *facts->journal_environment;
  }
  if (facts && facts->cloud_route) entry["cloudRequest"] = {{"takeId", *id}, {"route", *facts->cloud_route}};
  return entry;
}

std::optional<HistoryEntry> recovered_after_close_entry(std::string_view take_id,
                                                        const std::optional<RecoveryTakeFacts>& facts,
                                                        std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                        std::int32_t offset_minutes) {
  return recovered_take_entry(kRecoveredAfterClose, take_id, facts, audio_bytes, fallback_ms, offset_minutes);
}

std::optional<HistoryEntry> kept_recording_entry(std::string_view take_id,
                                                 const std::optional<RecoveryTakeFacts>& facts,
                                                 std::uint64_t audio_bytes, std::int64_t fallback_ms,
                                                 std::int32_t offset_minutes) {
  return recovered_take_entry(kKeptFromSavedRecordings, take_id, facts, audio_bytes, fallback_ms, offset_minutes);
}

Comparison new_comparison(std::string_view text, std::optional<std::string> model, std::string_view route,
                          std::uint64_t elapsed_ms, std::int64_t now_ms) {
  return Comparison{new_uuid_v4_text(), format_utc_time_text(now_ms, true), std::string(text), std::move(model),
                    std::string(route), elapsed_ms, std::nullopt};
}

Comparison new_comparison(std::string_view text, std::optional<std::string> model, std::string_view route,
                          std::uint64_t elapsed_ms) {
  return new_comparison(text, std::move(model), route, elapsed_ms, base::unix_ms_now());
}

}  // namespace zuvo::desktop::history_windows
