#include "desktop/history_windows/page_rows.h"

#include "desktop/history_windows/app_labels.h"
#include "desktop/history_windows/page_cleanup.h"
#include "desktop/history_windows/page_search.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;

namespace {

constexpr std::string_view kKept = "kept_from_saved_recordings";
constexpr std::string_view kRecovered = "recovered_after_close";
constexpr std::string_view kFavoritesUnreadable = "Couldn\u2019t read your favorites. Your file is safe.";

bool in_set(const IdSet* set, const std::string& id) { return set != nullptr && set->contains(id); }

bool text_visible(const std::optional<DeliveryDetails>& facts) {
  if (!facts || !facts->reason) return true;
  if (*facts->reason == "secureField") return false;
  if (*facts->reason == "targetPrivacyUnconfirmed") return facts->local_recovery_disposition == "explicit_ordinary_v1";
  return true;
}

bool state_settled(const std::optional<DeliveryState>& state) { return !state || static_cast<int>(*state) >= 2; }

bool can_favorite(bool is_favorite, const std::optional<DeliveryDetails>& facts) {
  if (is_favorite || !facts) return true;
  if (facts->state == DeliveryState::pending || facts->state == DeliveryState::attempting) return false;
  return facts->reason != "secureField" && facts->reason != "targetPrivacyUnconfirmed";
}

std::string_view attention_chip(DeliveryState state) {
  switch (state) {
    case DeliveryState::not_inserted:
    case DeliveryState::manual_paste_required: return "Not typed";
    case DeliveryState::uncertain: return "May not be typed";
    case DeliveryState::submit_failed: return "Not sent";
    default: return "Needs attention";
  }
}

RowFavorite local_favorite(bool on, const RowContext& context, const std::optional<DeliveryDetails>& facts) {
  if (context.favorites_unreadable) {
    if (on) return {true, false, "Remove from Favorites", "Remove from favorites"};
    return {false, false, "Favorite", std::string(kFavoritesUnreadable)};
  }
  if (on) return {true, true, "Remove from Favorites", "Remove from favorites"};
  if (can_favorite(false, facts)) return {false, true, "Favorite", "Add to favorites"};
  const auto reason = facts ? facts->reason : std::nullopt;
  if (reason == "targetPrivacyUnconfirmed") return {false, false, "Favorite", "Can\u2019t add this one to favorites"};
  if (reason == "secureField")
    return {false, false, "Favorite", "Secure-field dictation can't be added to favorites"};
  return {false, false, "Favorite", "Wait for the transcript to finish"};
}

std::optional<std::string> local_original(const HistoryEntry& entry, const std::string& text) {
  const json* origin = object_member(entry, "transcriptOrigin");
  if (origin == nullptr) return std::nullopt;
  if (const auto it = origin->find("unavailableReason"); it != origin->end() && !it->is_null()) return std::nullopt;
  const std::string* raw = text_member(*origin, "rawTranscript");
  if (raw == nullptr) return std::nullopt;
  const auto trimmed = trim_text(*raw);
  if (trimmed.empty() || trimmed == trim_text(text)) return std::nullopt;
  return *raw;
}

std::optional<RowRetry> local_retry(const HistoryEntry& entry, const std::string& id, const std::string& text,
                                    const RowContext& context) {
  const std::string* terminal = text_member(entry, "terminal");
  const bool recovered = terminal != nullptr && (*terminal == kKept || *terminal == kRecovered);
  const std::string* target = text_member(entry, "translateTarget");
  const auto recording = history_json_recording(entry);
  const bool translating = target != nullptr && !target->empty();
  const bool offered = translating ? (recording.has_value() || (recovered && text.empty()))
                                   : (target == nullptr && recovered && text.empty());
  if (!offered) return std::nullopt;
  const bool available = recording && (!recording->account_scope || recording->account_scope->empty() ||
                                       recording->account_scope == context.journal_owner);
  RowRetry retry;
  retry.running = in_set(context.running_retries, id);
  retry.label = retry.running ? "Retrying\u2026" : "Retry";
  if (!available) retry.help = "The recording isn\u2019t available to this account";
  else if (translating) retry.help = "Translate this recording again";
  else retry.help = "Transcribe this recording again";
  retry.enabled = !retry.running && available;
  return retry;
}

std::string source_app_name(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (const std::string* name = text_member(value, "name")) return *name;
  if (const std::string* identity = text_member(value, "identity")) return *identity;
  return {};
}

}  // namespace

bool entry_needs_attention(const HistoryEntry& entry) {
  const auto state = history_json_delivery_state(entry);
  return state && static_cast<int>(*state) >= 5 && !history_json_attention_dismissed(entry);
}

std::string local_row_app(const HistoryEntry& entry) { return entry_app_label(entry).value_or("Dictation"); }

HistoryPageRow local_page_row(const HistoryEntry& entry, const RowContext& context) {
  HistoryPageRow row;
  row.id = history_json_id(entry);
  const std::int64_t at = history_json_date_ms(entry).value_or(context.now_ms);
  row.at_ms = at;
  row.time = clock_time_label({at, context.offset_minutes});
  row.app = local_row_app(entry);
  if (const std::string* exe = text_member(entry, "exe")) row.icon = *exe;
  const std::string* app_name = text_member(entry, "appName");
  row.app_known = (app_name != nullptr && !trim_text(*app_name).empty()) || row.icon.has_value();
  row.text = history_json_text(entry);

  const auto state = history_json_delivery_state(entry);
  const auto facts = history_json_delivery_details(entry);
  const bool settled = state_settled(state);
  const bool visible = text_visible(facts);
  const bool copyable = !row.text.empty() && settled && visible;
  row.copy = copyable;
  row.edit = settled && visible;
  if (copyable) row.original = local_original(entry, row.text);
  if (state == DeliveryState::pending || state == DeliveryState::attempting) row.progress = "Delivery in progress";
  if (const std::string* terminal = text_member(entry, "terminal")) {
    if (*terminal == kKept) row.notice = "Kept from Saved recordings";
    if (*terminal == kRecovered) row.notice = "Recovered after Zuvo closed";
  }
  if (const json* origin = object_member(entry, "transcriptOrigin")) row.cleanup_label = cleanup_label(*origin);
  if (const auto recording = history_json_recording(entry)) {
    row.recording = !recording->account_scope || recording->account_scope->empty() ||
                    recording->account_scope == context.journal_owner;
  }
  row.retry = local_retry(entry, row.id, row.text, context);
  if (entry_needs_attention(entry)) {
    row.attention = RowAttention{std::string(attention_chip(*state)),
                                 context.delivery_notice ? context.delivery_notice(entry) : std::string(), copyable};
  }
  row.favorite = local_favorite(in_set(context.favorite_ids, row.id), context, facts);
  return row;
}

std::optional<std::string> account_row_app_label(const AccountLibraryRow& row) {
  if (row.website) return website_label(*row.website);
  if (row.source_app) {
    const std::string name = source_app_name(row.source_app->value);
    if (!trim_text(name).empty()) return known_app_display_name(name);
  }
  return std::nullopt;
}

std::optional<std::string> account_row_app_key(const AccountLibraryRow& row) {
  if (!row.source_app) return std::nullopt;
  return app_key_for_identity(row.source_app->value);
}

HistoryPageRow account_page_row(const AccountLibraryRow& source, const RowContext& context) {
  HistoryPageRow row;
  row.id = "library:" + source.entity;
  row.at_ms = source.occurred_ms;
  row.time = source.occurred_ms ? clock_time_label({*source.occurred_ms, context.offset_minutes}) : "\u2014";
  row.text = source.text.value_or("Saved content needs a newer app");

  const bool has_title = source.title && !source.title->empty();
  std::string heading_text;
  if (has_title) heading_text = *source.title;
  else if (source.source == "relay") heading_text = "Remote";
  else if (source.source == "mobile") heading_text = "Phone";
  else if (source.source == "import" || source.source == "legacy") heading_text = "Imported";
  else if (source.entity.starts_with("favorite:")) heading_text = "Favorite";
  else heading_text = "Dictation";

  const auto label = account_row_app_label(source);
  row.app = (!has_title && label) ? *label : heading_text;
  row.app_known = label.has_value();
  if (!has_title) {
    if (label && source.device) row.heading = *label + ", on " + source.device->name;
    else if (label) row.heading = *label;
    else if (source.device) row.heading = source.device->name;
  }
  if (!label && source.device && (source.device->platform == "android" || source.device->platform == "ios"))
    row.glyph = "phone";
  if (const auto key = account_row_app_key(source); key && context.artworks && context.artworks->contains(*key))
    row.artwork = *key;
  if (source.device) {
    const bool other = !source.device->device_id || !context.device_id || *source.device->device_id != *context.device_id;
    if (other) {
      const std::string& platform = source.device->platform;
      if (platform == "ios" || platform == "android") row.device_glyph = "phone";
      else if (platform == "macos") row.device_glyph = "laptop";
      else if (platform == "windows") row.device_glyph = "desktop";
    }
  }
  if (source.original_text && source.original_text != source.text) {
    row.versions = true;
    row.original = *source.original_text;
  }
  row.account_recording = context.library_label == "Account library" && source.entity.starts_with("history:");
  const bool readable = source.text.has_value();
  row.copy = readable;
  row.edit = readable;
  if (readable && !source.entity.starts_with("favorite:")) row.favorite = RowFavorite{false, true, "Favorite", "Add to favorites"};
  return row;
}

}  // namespace zuvo::desktop::history_windows
