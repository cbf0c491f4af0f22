#pragma once
// The dictation history screen's records: `HistoryRow` (one past dictation, written compact in
// declared order; every key present, null for an empty optional, except `cleanupLabel`, left out
// when the row has none), its groups and the recent-dictations answer; and `HistoryPageAsk`, the
// argument `ask` of `dictation_history_page` (every member optional with a default, unknown
// members skipped, also read from the array of the members in order). Pure values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "hub/dictation/history_filter/history_when.h"

namespace zuvo::hub::dictation {

struct HistoryRetry {
  std::string label;
  bool running = false;
  bool enabled = false;
  std::string help;
  std::optional<std::string> problem;

  static constexpr std::string_view record_name = "HistoryRetry";
  static constexpr auto fields = std::tuple{
      base::codec::field<&HistoryRetry::label>("label"), base::codec::field<&HistoryRetry::running>("running"),
      base::codec::field<&HistoryRetry::enabled>("enabled"), base::codec::field<&HistoryRetry::help>("help"),
      base::codec::field<&HistoryRetry::problem>("problem", base::codec::nullable)};
};

struct HistoryAttention {
  std::string chip;
  std::string detail;
  bool copy = false;

  static constexpr std::string_view record_name = "HistoryAttention";
  static constexpr auto fields =
      std::tuple{base::codec::field<&HistoryAttention::chip>("chip"),
                 base::codec::field<&HistoryAttention::detail>("detail"), base::codec::field<&HistoryAttention::copy>("copy")};
};

struct HistoryFavorite {
  bool on = false;
  bool enabled = false;
  std::string label;
  std::string help;

  static constexpr std::string_view record_name = "HistoryFavorite";
  static constexpr auto fields =
      std::tuple{base::codec::field<&HistoryFavorite::on>("on"), base::codec::field<&HistoryFavorite::enabled>("enabled"),
                 base::codec::field<&HistoryFavorite::label>("label"), base::codec::field<&HistoryFavorite::help>("help")};
};

struct HistoryRow {
  std::string id;
  std::string time;
  std::optional<std::int64_t> at_ms;
  std::string app;
  std::optional<std::string> heading;
  std::optional<std::string> glyph;
  bool app_known = false;
  std::optional<std::string> icon;
  std::optional<std::string> artwork;
  std::optional<std::string> device_glyph;
  std::string text;
  bool copy = false;
  bool edit = false;
  std::optional<std::string> original;
  bool versions = false;
  bool recording = false;
  bool account_recording = false;
  std::optional<std::string> progress;
  std::optional<std::string> notice;
  std::optional<std::string> cleanup_label;  // left out when none
  std::optional<HistoryRetry> retry;
  std::optional<HistoryAttention> attention;
  std::optional<HistoryFavorite> favorite;

  static constexpr std::string_view record_name = "HistoryRow";
  static constexpr auto fields = std::tuple{
      base::codec::field<&HistoryRow::id>("id"),
      base::codec::field<&HistoryRow::time>("time"),
      base::codec::field<&HistoryRow::at_ms>("atMs", base::codec::nullable),
      base::codec::field<&HistoryRow::app>("app"),
      base::codec::field<&HistoryRow::heading>("heading", base::codec::nullable),
      base::codec::field<&HistoryRow::glyph>("glyph", base::codec::nullable),
      base::codec::field<&HistoryRow::app_known>("appKnown"),
      base::codec::field<&HistoryRow::icon>("icon", base::codec::nullable),
      base::codec::field<&HistoryRow::artwork>("artwork", base::codec::nullable),
      base::codec::field<&HistoryRow::device_glyph>("deviceGlyph", base::codec::nullable),
      base::codec::field<&HistoryRow::text>("text"),
      base::codec::field<&HistoryRow::copy>("copy"),
      base::codec::field<&HistoryRow::edit>("edit"),
      base::codec::field<&HistoryRow::original>("original", base::codec::nullable),
      base::codec::field<&HistoryRow::versions>("versions"),
      base::codec::field<&HistoryRow::recording>("recording"),
      base::codec::field<&HistoryRow::account_recording>("accountRecording"),
      base::codec::field<&HistoryRow::progress>("progress", base::codec::nullable),
      base::codec::field<&HistoryRow::notice>("notice", base::codec::nullable),
      base::codec::field<&HistoryRow::cleanup_label>("cleanupLabel", base::codec::defaulted),
      base::codec::field<&HistoryRow::retry>("retry", base::codec::nullable),
      base::codec::field<&HistoryRow::attention>("attention", base::codec::nullable),
      base::codec::field<&HistoryRow::favorite>("favorite", base::codec::nullable)};
};

struct HistoryGroup {
  std::string title;
  std::vector<HistoryRow> rows;

  static constexpr std::string_view record_name = "HistoryGroup";
  static constexpr auto fields =
      std::tuple{base::codec::field<&HistoryGroup::title>("title"), base::codec::field<&HistoryGroup::rows>("rows")};
};

// The answer of `dictation_history_recent`.
struct RecentDictations {
  std::vector<HistoryGroup> groups;
  std::map<std::string, std::string> artworks;

  static constexpr std::string_view record_name = "RecentDictations";
  static constexpr auto fields = std::tuple{base::codec::field<&RecentDictations::groups>("groups"),
                                            base::codec::field<&RecentDictations::artworks>("artworks")};
};

// Appends the row's compact JSON object to `out`.
void write_history_row(std::string& out, const HistoryRow& row);

struct HistoryPageAsk {
  std::string query;
  std::int32_t offset_minutes = 0;
  HistoryFilter filter = HistoryFilter::all;
  std::optional<std::string> app;
  When when;  // Any
  bool older_days = false;
  std::optional<std::uint64_t> limit;

  static constexpr std::string_view record_name = "HistoryPageAsk";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&HistoryPageAsk::query>("query", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::offset_minutes>("offsetMinutes", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::filter>("filter", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::app>("app", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::when>("when", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::older_days>("olderDays", base::codec::defaulted),
      base::codec::field<&HistoryPageAsk::limit>("limit", base::codec::defaulted)};
  friend bool operator==(const HistoryPageAsk&, const HistoryPageAsk&) = default;
};

// `read_history_page_ask`: the argument's value, or the JSON reader's error.
base::codec::CodecResult<HistoryPageAsk> read_history_page_ask(const nlohmann::json& value);

}  // namespace zuvo::hub::dictation
