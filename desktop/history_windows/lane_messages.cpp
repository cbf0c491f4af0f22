#include "desktop/history_windows/lane_messages.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/utf.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/library_entities.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;

namespace {

constexpr std::string_view kLibraryPrefix = "library:";
constexpr std::string_view kFavoritePrefix = "library:favorite:";

const json* page_of(const json& reply) { return object_member(reply, "page"); }

std::optional<std::uint64_t> non_negative_integer(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::int64_t> signed_day(const json& value) {
  if (value.is_number_unsigned()) {
    const auto day = value.get<std::uint64_t>();
    if (day > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(day);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

json history_page_command(std::optional<std::int64_t> before_day, std::uint64_t min_rows) {
  json command{{"command", "history_page"},
               {"min_rows", min_rows == 0 ? std::uint64_t{1} : std::min(min_rows, kHistoryPageMaxRows)}};
  if (before_day) command["before_day"] = *before_day;
  return command;
}

std::string_view library_key_collection(std::string_view key) {
  return key.starts_with(kFavoritePrefix) ? "favorites" : "history";
}

json projection_page_for_key(std::string_view key) {
  std::string entity;
  if (key.starts_with(kLibraryPrefix)) {
    entity = key.substr(kLibraryPrefix.size());
  } else {
    entity = "history:" + base::ascii_lower(key);
  }
  return json{{"collection", library_key_collection(key)}, {"command", "projection_page"}, {"entity", entity},
              {"limit", 1}};
}

json projection_page_for_collection(std::string_view collection) {
  return json{{"collection", collection}, {"command", "projection_page"}, {"limit", 1}};
}

json collection_epochs_command() {
  return json{{"collections", json::array({"history", "usage"})}, {"command", "collection_epochs"}};
}

json history_follow_rows(std::span<const FollowedEntry> followed) {
  json rows = json::array();
  for (const auto& [id, text] : followed) rows.push_back(json{{"keys", json::array({id})}, {"text", text}});
  return rows;
}

json history_follow_command(std::span<const FollowedEntry> followed) {
  return json{{"command", "history_follow"}, {"rows", history_follow_rows(followed)}};
}

std::optional<PageOfRows> history_page_from_reply(const json& reply) {
  const json* page = page_of(reply);
  if (page == nullptr) return std::nullopt;
  PageOfRows out;
  const auto has_more = page->find("has_more");
  const bool more = has_more != page->end() && has_more->is_boolean() && has_more->get<bool>();
  out.rows = library_rows_from_reply(*page);
  if (const auto next = page->find("next_before_day"); more && next != page->end()) out.more = signed_day(*next);
  if (const auto total = page->find("total"); total != page->end())
    out.total = non_negative_integer(*total).value_or(0);
  return out;
}

std::optional<json> history_reply_page(const json& reply) {
  const json* page = page_of(reply);
  if (page == nullptr) return std::nullopt;
  if (const auto unavailable = page->find("unavailable");
      unavailable != page->end() && unavailable->is_array() && !unavailable->empty())
    return std::nullopt;
  return *page;
}

std::vector<AccountLibraryRow> library_rows_from_reply(const json& page) {
  if (!page.is_object()) return {};
  const auto entities = page.find("entities");
  if (entities == page.end()) return {};
  return library_rows_from_json(*entities);
}

std::optional<std::string> history_view_key(const json& reply) {
  const json* page = page_of(reply);
  if (page == nullptr) return std::nullopt;
  const auto revision_value = page->find("view_revision");
  if (revision_value == page->end()) return std::nullopt;
  std::string revision;
  if (revision_value->is_string()) {
    revision = revision_value->get<std::string>();
  } else if (const auto number = non_negative_integer(*revision_value)) {
    revision = std::to_string(*number);
  } else {
    return std::nullopt;
  }
  std::string epoch;
  if (const auto value = page->find("collection_epoch"); value != page->end())
    epoch = value->dump(-1, ' ', false, json::error_handler_t::replace);
  return epoch + ":" + revision;
}

std::optional<std::uint64_t> read_lane_counter(const json& value) {
  if (value.is_number_integer()) return non_negative_integer(value);
  if (!value.is_string()) return std::nullopt;
  std::string_view text = value.get_ref<const std::string&>();
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t counter = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), counter);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return counter;
}

std::optional<CollectionEpochs> collection_epochs_from_reply(const json& reply) {
  const json* epochs = object_member(reply, "epochs");
  if (epochs == nullptr) return std::nullopt;
  const auto history = epochs->find("history");
  const auto usage = epochs->find("usage");
  if (history == epochs->end() || usage == epochs->end()) return std::nullopt;
  const auto history_epoch = read_lane_counter(*history);
  const auto usage_epoch = read_lane_counter(*usage);
  if (!history_epoch || !usage_epoch) return std::nullopt;
  return CollectionEpochs{*history_epoch, *usage_epoch};
}

bool receipt_matches_take(const json& reply, std::string_view take_id) {
  const json* receipt = object_member(reply, "receipt");
  if (receipt == nullptr) return false;
  const std::string* capture_id = text_member(*receipt, "capture_id");
  if (capture_id == nullptr) return false;
  const auto receipt_id = history_id_lower(*capture_id);
  return receipt_id && receipt_id == history_id_lower(take_id);
}

std::vector<FollowOutcome> follow_outcomes_from_reply(const json& reply, std::span<const FollowedEntry> followed) {
  std::vector<FollowOutcome> outcomes;
  const json* follow = object_member(reply, "follow");
  if (follow == nullptr) return outcomes;
  const auto rows = follow->find("rows");
  if (rows == follow->end() || !rows->is_array()) return outcomes;
  std::vector<std::string> ids;
  ids.reserve(followed.size());
  for (const auto& entry : followed) ids.push_back(entry.first);
  for (const auto& row : *rows) {
    if (auto outcome = read_library_edit_outcome(ids, row)) outcomes.push_back(std::move(*outcome));
  }
  return outcomes;
}

}  // namespace zuvo::desktop::history_windows
