// The request handler. The kinds whose work lies with the account library, the retry and compare
// workers, the recording upload and the usage insights answer "unavailable" (or their empty
// answer) until those are in.
#include <fmt/format.h>

#include "base/time.h"
#include "desktop/history_windows/history_export.h"
#include "hub/dictation/history/history_deletes.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/history_pages.h"
#include "hub/dictation/history/history_steps.h"
#include "hub/dictation/history/take_records.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;
namespace rq = request;

constexpr std::string_view kUnavailable = "unavailable";

std::optional<std::string> text_of(const json& row) {
  auto text = row.find("text");
  if (text == row.end() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// Front-end reads see only rows of the signed-in scope.
const json* scoped_row(const HistoryOwner& owner, std::string_view id) {
  const json* row = hw::find_named_record(owner.rows, id);
  return row && hw::history_entry_owned_by(*row, owner.signed_in()) ? row : nullptr;
}

// A row's text is kept from every view when it was typed into a private field.
bool private_text(const json& row) {
  auto details = hw::history_json_delivery_details(row);
  return details && details->reason && (*details->reason == "secureField" || *details->reason == "targetPrivacyUnconfirmed");
}

json comparisons_view(const HistoryOwner& owner, std::string_view id) {
  json results = json::array();
  bool local_only = false;
  if (const json* row = owner.on() ? scoped_row(owner, id) : nullptr) {
    local_only = hw::history_json_requires_local(*row);
    for (const auto& c : hw::history_json_comparisons(*row)) {
      json one = json::object();
      one["cleanupLabel"] = c.cleanup_label ? json(*c.cleanup_label) : json(nullptr);
      one["route"] = c.route;
      one["model"] = c.model.value_or("");
      one["text"] = c.text;
      one["ms"] = c.elapsed_ms;
      results.push_back(std::move(one));
    }
  }
  const auto key = hw::history_id_lower(id).value_or(std::string(id));
  auto failure = owner.compare_failures.find(key);
  return json{{"results", std::move(results)},
              {"running", owner.running_compares.contains(key)},
              {"problem", failure == owner.compare_failures.end() ? json(nullptr) : json(failure->second)},
              {"localOnly", local_only}};
}

struct Handler {
  HistoryOwner& owner;

  void operator()(rq::RetentionChanged& r) {
    if (r.confirmed) apply_local_retention(owner);
  }
  void operator()(rq::RetentionPreview& r) {
    if (!owner.on()) {
      r.reply.send({false, 0});
      return;
    }
    auto ids = select_expired_rows(owner.rows, r.days, base::unix_ms_now(), owner.pending_keys());
    r.reply.send({true, ids.size()});
  }
  void operator()(rq::WriteAhead& r) { apply_write_ahead(owner, r.record); }
  void operator()(rq::Attempt& r) { apply_attempt(owner, r.take_id); }
  void operator()(rq::Take& r) { apply_take(owner, r.record, r.hand_off); }
  void operator()(rq::RecoveredTake& r) { apply_recovered_take(owner, r.spool_id); }
  void operator()(rq::Page& r) {
    auto page = serve_history_page(owner, page_request_of(r.ask));
    if (!page) {
      r.reply.send(std::unexpected(std::move(page.error())));
      return;
    }
    r.reply.send(history_page_answer(*page));
  }
  void operator()(rq::Recent& r) { r.reply.send(serve_recent_rows(owner, r.count, r.offset_minutes)); }
  void operator()(rq::Row& r) {
    // Account-library rows ("library:" and a key) are read through the library index.
    if (r.id.size() > 8 && r.id.starts_with("library:")) {
      r.reply.send(std::nullopt);
      return;
    }
    const json* row = owner.on() ? scoped_row(owner, r.id) : nullptr;
    r.reply.send(row ? text_of(*row) : std::nullopt);
  }
  void operator()(rq::Latest& r) {
    if (!owner.on()) {
      r.reply.send(std::nullopt);
      return;
    }
    const auto account = owner.signed_in();
    for (const auto& item : owner.rows) {
      if (!item.readable || !hw::history_entry_owned_by(item.entry, account)) continue;
      r.reply.send(LatestRow{hw::history_json_id(item.entry), text_of(item.entry).value_or("")});
      return;
    }
    r.reply.send(std::nullopt);
  }
  void operator()(rq::DismissAttention& r) {
    if (owner.on() && mark_attention_dismissed(owner.rows, r.id, base::unix_ms_now())) {
      save_history_rows(owner, "dismiss attention");
    }
  }
  void operator()(rq::Export& r) {
    if (!owner.on()) {
      r.reply.send(std::pair<std::string, std::size_t>{});
      return;
    }
    r.reply.send(hw::join_export_lines(owner.rows, owner.signed_in()));
  }
  void operator()(rq::RecordingAudio& r) {
    const json* row = owner.on() ? scoped_row(owner, r.id) : nullptr;
    auto recording = row ? hw::history_json_recording(*row) : std::nullopt;
    auto file = row ? row_recording_file(*row) : std::nullopt;
    if (!recording || !file) {
      r.reply.send(std::nullopt);
      return;
    }
    const auto path = owner.folder / std::string(kRecordingsFolder) / *file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      r.reply.send(std::nullopt);
      return;
    }
    r.reply.send(json{{"file", path.string()}, {"format", "wav"}, {"sampleRate", recording->sample_rate}});
  }
  void operator()(rq::RecordingUpload& r) { r.reply.send({}); }
  void operator()(rq::FixWord& r) {
    const json* row = owner.on() ? scoped_row(owner, r.id) : nullptr;
    if (!row || hw::history_delivery_in_flight(*row) || private_text(*row) || hw::is_blank(hw::history_json_text(*row))) {
      r.reply.send(std::nullopt);
      return;
    }
    json context{{"id", r.id}, {"text", hw::history_json_text(*row)}};
    if (auto raw = hw::history_json_raw_transcript(*row)) context["rawTranscript"] = *raw;
    r.reply.send(std::move(context));
  }
  void operator()(rq::Delete& r) { r.reply.send(delete_behind_undo(owner, r.ids)); }
  void operator()(rq::UndoDelete& r) { r.reply.send(undo_pending_delete(owner)); }
  void operator()(rq::CommitDeletes& r) {
    commit_pending_deletes(owner, "history left", owner.signed_in());
    if (r.reply) r.reply->send(Unit{});
  }
  void operator()(rq::SignOut& r) {
    sign_out_rows(owner, r.account_id, r.flag);
    r.reply.send(Unit{});
  }
  void operator()(rq::Edit& r) {
    if (r.id.starts_with("library:")) {
      r.reply.send(std::string(kUnavailable));
      return;
    }
    r.reply.send(edit_history_row(owner, r.id, r.from, r.text));
  }
  void operator()(rq::Retry& r) { r.reply.send(std::string(kUnavailable)); }
  void operator()(rq::Favorite& r) {
    if (r.id.starts_with("library:")) {
      r.reply.send(std::unexpected(std::string(kUnavailable)));
      return;
    }
    r.reply.send(toggle_history_favorite(owner, r.id));
  }
  void operator()(rq::LibraryFavorite& r) { r.reply.send(std::string(kUnavailable)); }
  void operator()(rq::ScopePick& r) { r.reply.send({false, nullptr}); }
  void operator()(rq::RetryDone&) {}
  void operator()(rq::RetryOriginalJob& r) { r.reply.send(std::nullopt); }
  void operator()(rq::OriginalWords&) {}
  void operator()(rq::Compare& r) { r.reply.send(std::string(kUnavailable)); }
  void operator()(rq::CompareDone&) {}
  void operator()(rq::Comparisons& r) { r.reply.send(comparisons_view(owner, r.id)); }
  void operator()(rq::HasWords& r) {
    bool any = false;
    if (owner.on()) {
      const auto account = owner.signed_in();
      for (const auto& item : owner.rows) {
        if (!item.readable || !hw::history_entry_owned_by(item.entry, account)) continue;
        auto text = text_of(item.entry);
        if (text && !blank(*text)) {
          any = true;
          break;
        }
      }
    }
    r.reply.send(any);
  }
  void operator()(rq::Statistics& r) { r.reply.send(std::nullopt); }
  void operator()(rq::LibraryNudge&) {
    publish_word_series(owner);
    owner.last_library_step = std::chrono::steady_clock::now();
    if (owner.context && owner.context->library_pass) owner.context->library_pass(owner);
  }
  void operator()(rq::AccountFollow&) {}
  void operator()(rq::ArtworkPublished&) { mark_history_changed(owner); }
  void operator()(rq::LibraryEdits&) {}
  // No older-day search runs in this build, so every delivery is one nobody waits for.
  void operator()(rq::OlderDaysRead&) {}
};

}  // namespace

void apply_history_request(HistoryOwner& owner, HistoryRequest request) { std::visit(Handler{owner}, request); }

}  // namespace zuvo::hub::dictation::history
