#include "hub/dictation/history/take_records.h"

#include <mutex>

#include <fmt/format.h>

#include "base/time.h"
#include "desktop/history/store/history_store.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/history_service.h"
#include "hub/dictation/history/spool_files.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

struct WordSeries {
  std::mutex mutex;
  std::optional<std::string> account;
  std::vector<std::pair<std::int64_t, std::int64_t>> series;
};
WordSeries& word_series() {
  static WordSeries series;
  return series;
}

void remove_recording(const HistoryOwner& owner, const json& row) {
  if (auto file = row_recording_file(row)) {
    std::error_code ignored;
    std::filesystem::remove(owner.folder / std::string(kRecordingsFolder) / *file, ignored);
  }
}

// Writes the audio as the take's WAV file in the recordings folder; the file name, or none.
std::optional<std::string> write_recording(const HistoryOwner& owner, std::string_view take_id, std::string_view pcm,
                                           std::uint32_t sample_rate) {
  const auto folder = owner.folder / std::string(kRecordingsFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  const auto name = hw::recording_file_name(take_id);
  if (!desktop::history::store::write_file_staged(folder / name, wav_from_pcm16(pcm, sample_rate))) return std::nullopt;
  return name;
}

json recording_object(const std::string& file, std::uint32_t sample_rate, const std::optional<Manifest>& manifest) {
  json recording = json::object();
  recording["file"] = file;
  recording["sampleRate"] = sample_rate;
  if (manifest && manifest->account_scope) {
    recording["accountScope"] = *manifest->account_scope;
  }
  recording["requiresLocal"] = manifest && manifest->requires_local;
  return recording;
}

void save_with_cap(HistoryOwner& owner, std::string_view reason, bool& saved) {
  auto cut = trim_rows_to_cap(owner);
  saved = save_history_rows(owner, reason);
  finish_row_cap(owner, std::move(cut), saved);
}

}  // namespace

std::optional<json> take_record_to_row(const TakeRecord& record, const HistoryContext& context) {
  if (!hw::history_id_upper(record.take_id)) return std::nullopt;
  const std::int32_t offset = context.local_utc_offset_minutes ? context.local_utc_offset_minutes() : 0;
  json row = json::object();
  row["id"] = record.take_id;
  row["date"] = hw::local_rfc3339_millis(record.captured_at_ms, offset);
  hw::set_history_text(row, record.text, std::nullopt);
  row["seconds"] = record.duration_seconds;
  row["engine"] = "cloud";
  std::optional<std::string> app_name = record.app_name;
  if (!app_name && record.exe && context.app_display_name_of_exe) app_name = context.app_display_name_of_exe(*record.exe);
  if (app_name) row["appName"] = *app_name;
  if (record.exe) row["exe"] = *record.exe;
  if (record.delivery) {
    json delivery = json::object();
    delivery["state"] = record.delivery->state;
    if (record.delivery->reason) delivery["reason"] = *record.delivery->reason;
    row["delivery"] = std::move(delivery);
  }
  if (record.account_id) {
    row["journalOwner"] = *record.account_id;
    row["journalEnvironment"] = context.environment_label ? context.environment_label() : std::string("prod");
    row["cloudJournalEligible"] = true;
    row["library"] = "account";
  }
  json origin = json::object();
  if (record.raw_transcript && record.raw_transcript->find_first_not_of(" \t\r\n") != std::string::npos) {
    origin["rawTranscript"] = *record.raw_transcript;
  }
  if (record.transcript_origin && record.transcript_origin->is_object()) {
    for (const auto& [key, value] : record.transcript_origin->items()) origin[key] = value;
  }
  if (!origin.empty()) row["transcriptOrigin"] = std::move(origin);
  if (record.website) row["website"] = *record.website;
  row["translateTarget"] = record.translate_target ? json(*record.translate_target) : json(nullptr);
  return row;
}

void apply_write_ahead(HistoryOwner& owner, const TakeRecord& record) {
  auto row = owner.context ? take_record_to_row(record, *owner.context) : std::nullopt;
  if (!row || !owner.on()) return;
  if (hw::find_named_record(owner.rows, record.take_id)) {
    history_log(fmt::format("take {}: a row exists already; no write-ahead", id8(record.take_id)));
    return;
  }
  if (!hw::add_history_entry(owner.rows, std::move(*row))) return;
  mark_delivery_attempting(owner.rows, record.take_id, base::unix_ms_now(), owner.offset_minutes());
  bool saved = false;
  save_with_cap(owner, "write-ahead", saved);
  if (!saved) hw::remove_history_entry(owner.rows, record.take_id);
}

void apply_attempt(HistoryOwner& owner, std::string_view take_id) {
  if (!owner.on()) return;
  if (mark_delivery_attempting(owner.rows, take_id, base::unix_ms_now(), owner.offset_minutes())) {
    save_history_rows(owner, "attempt");
  }
}

void apply_take(HistoryOwner& owner, const TakeRecord& record, const SpoolHandOff& hand_off) {
  auto row = owner.context ? take_record_to_row(record, *owner.context) : std::nullopt;
  if (!row) {
    history_log(fmt::format("take {}: not a History id; not saved", id8(record.take_id)));
    return;
  }
  if (!owner.on()) {
    history_log(fmt::format("take {}: History is off this run; its audio stays for the next start", id8(record.take_id)));
    return;
  }
  std::optional<json> write_ahead;
  if (const json* existing = hw::find_named_record(owner.rows, record.take_id)) {
    if (!hw::history_delivery_in_flight(*existing)) {
      // A finished row is not overwritten by a second hand-off of the same take.
      history_log(fmt::format("take {}: a row exists already; not saved again", id8(record.take_id)));
      return;
    }
    write_ahead = *existing;
  }
  if (!hw::put_history_entry(owner.rows, std::move(*row))) return;
  bool saved = false;
  save_with_cap(owner, "take", saved);
  if (!saved) {
    if (write_ahead) {
      // The final row is settled, so it is taken out before the write-ahead row goes back.
      hw::remove_history_entry(owner.rows, record.take_id);
      hw::add_history_entry(owner.rows, std::move(*write_ahead));
    } else {
      hw::remove_history_entry(owner.rows, record.take_id);
    }
    return;
  }
  if (hand_off.spool_id && record.translate_target) {
    const auto manifest = read_spool_metadata(owner.folder, *hand_off.spool_id);
    const std::uint32_t rate = manifest && manifest->sample_rate ? manifest->sample_rate : kDefaultSpoolSampleRate;
    auto audio = read_spooled_audio(owner.folder, *hand_off.spool_id, manifest ? manifest->lead_in_bytes : 0);
    std::optional<std::string> file = audio ? write_recording(owner, record.take_id, *audio, rate) : std::nullopt;
    bool kept = false;
    if (file) {
      if (json* stored = hw::entry_to_change(owner.rows, record.take_id)) {
        (*stored)["recording"] = recording_object(*file, rate, manifest);
        kept = save_history_rows(owner, "untranslated take's recording");
      }
    }
    history_log(kept ? fmt::format("take {} typed untranslated, kept with its recording", id8(record.take_id))
                     : fmt::format("take {}: its recording was not kept; its translation cannot be retried",
                                   id8(record.take_id)));
    remove_spooled_take(owner.folder, *hand_off.spool_id);
  } else if (hand_off.spool_id) {
    // Through the spool, so that the removal comes after the spool has written the take's end.
    auto spool = spool_sender();
    if (!spool || spool->send(SpoolMessage{*hand_off.spool_id, spool::Remove{}})) {
      remove_spooled_take(owner.folder, *hand_off.spool_id);
    }
  }
  if (owner.context && owner.context->library_pass) owner.context->library_pass(owner);
}

void apply_recovered_take(HistoryOwner& owner, std::string_view spool_id) {
  if (!owner.on()) return;
  recover_spooled_take(owner, spool_id, read_spool_metadata(owner.folder, spool_id), true);
}

void recover_spooled_take(HistoryOwner& owner, std::string_view spool_id, const std::optional<Manifest>& manifest,
                          bool kept) {
  const std::string take_id = manifest && manifest->take_id ? *manifest->take_id : std::string(spool_id);
  auto audio = read_spooled_audio(owner.folder, spool_id, manifest ? manifest->lead_in_bytes : 0);
  if (!audio) {
    history_log(fmt::format("spool {}: audio not read ({})", id8(take_id), audio.error().message));
    return;
  }
  if (audio->size() < kMinRecoveredAudioBytes) {
    remove_spooled_take(owner.folder, spool_id);
    return;
  }
  if (!hw::history_id_upper(take_id)) return;  // no row can be built; the spool stays
  if (hw::find_named_record(owner.rows, take_id)) {
    remove_spooled_take(owner.folder, spool_id);
    return;
  }
  const std::uint32_t rate = manifest && manifest->sample_rate ? manifest->sample_rate : kDefaultSpoolSampleRate;
  const std::int64_t now = base::unix_ms_now();
  json row = json::object();
  row["id"] = take_id;
  row["date"] = hw::local_rfc3339_millis(now, owner.offset_minutes());
  hw::set_history_text(row, "", std::nullopt);
  row["seconds"] = static_cast<double>(audio->size() / 2) / rate;
  row["engine"] = "cloud";
  row["origin"] = kept ? "kept_from_saved_recordings" : "recovered_after_close";
  row["delivery"] = json{{"state", "notInserted"}, {"reason", kept ? "keptFromSavedRecordings" : "recoveredAfterClose"}};
  if (manifest && manifest->account_scope) row["journalOwner"] = *manifest->account_scope;
  if (manifest && manifest->translate_target) row["translateTarget"] = *manifest->translate_target;

  auto file = write_recording(owner, take_id, *audio, rate);
  if (!file) {
    history_log(fmt::format("spool {}: recording not written; kept for the next start", id8(take_id)));
    return;
  }
  row["recording"] = recording_object(*file, rate, manifest);
  hw::add_history_entry(owner.rows, std::move(row));
  if (save_history_rows(owner, kept ? "kept take" : "recovered take")) {
    remove_spooled_take(owner.folder, spool_id);
    history_log(fmt::format("take {} {}", id8(take_id), kept ? "kept with its recording" : "recovered after Zuvo closed"));
  } else {
    hw::remove_history_entry(owner.rows, take_id);
  }
}

std::vector<json> trim_rows_to_cap(HistoryOwner& owner) { return cut_rows_beyond_cap(owner.rows, owner.pending_keys()); }

void finish_row_cap(HistoryOwner& owner, std::vector<json> cut, bool saved) {
  if (cut.empty()) return;
  if (!saved) {
    for (auto& row : cut) hw::add_history_entry(owner.rows, std::move(row));
    return;
  }
  for (const auto& row : cut) remove_recording(owner, row);
  history_log(fmt::format("cap {}: {} oldest rows left this PC's History", kRowCap, cut.size()));
}

std::pair<bool, std::optional<json>> delete_local_row(HistoryOwner& owner, std::string_view id,
                                                      const std::optional<std::string>& account) {
  const json* row = hw::find_named_record(owner.rows, id);
  if (!row) return {false, std::nullopt};
  auto own = row->find("journalOwner");
  if (own != row->end() && own->is_string() && (!account || own->get<std::string>() != *account)) {
    return {false, std::nullopt};
  }
  auto removed = hw::remove_history_entry(owner.rows, id);
  if (!save_history_rows(owner, "delete")) {
    hw::add_history_entry(owner.rows, *removed);
    return {false, std::nullopt};
  }
  remove_recording(owner, *removed);
  return {true, std::move(removed)};
}

void publish_word_series(const HistoryOwner& owner) {
  auto account = owner.signed_in();
  auto series = owner_word_samples(owner.rows, account);
  auto& snapshot = word_series();
  std::lock_guard lock(snapshot.mutex);
  snapshot.account = std::move(account);
  snapshot.series = std::move(series);
}

std::vector<std::pair<std::int64_t, std::int64_t>> word_series_for(const std::optional<std::string>& account) {
  auto& snapshot = word_series();
  std::lock_guard lock(snapshot.mutex);
  if (snapshot.account != account) return {};
  return snapshot.series;
}

}  // namespace zuvo::hub::dictation::history
