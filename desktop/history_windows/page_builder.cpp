#include "desktop/history_windows/page_builder.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "base/utf.h"
#include "desktop/history_windows/app_labels.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view kFavoritesUnreadable = "Couldn\u2019t read your favorites. Your file is safe.";

std::string_view mode_value(LibraryMode mode) {
  switch (mode) {
    case LibraryMode::all: return "all";
    case LibraryMode::this_device: return "this_device";
    case LibraryMode::library: return "library";
  }
  return "all";
}

std::string mode_label(LibraryMode mode, const std::string& library_label) {
  switch (mode) {
    case LibraryMode::all: return "All libraries";
    case LibraryMode::this_device: return "On this PC";
    case LibraryMode::library: return library_label;
  }
  return {};
}

std::string_view filter_value(HistoryFilter filter) {
  switch (filter) {
    case HistoryFilter::all: return "all";
    case HistoryFilter::favorites: return "favorites";
    case HistoryFilter::attention: return "attention";
  }
  return "all";
}

struct AppTally {
  std::uint64_t count = 0;
  std::optional<std::string> icon;
  bool known = false;
};

// One row of the merge: a local entry or an account row, with its time.
struct MergeRecord {
  std::optional<std::int64_t> at_ms;
  bool local = true;
  std::size_t index = 0;
};

bool account_row_pending(const AccountLibraryRow& row, const IdSet& pending) {
  if (pending.empty()) return false;
  if (pending.contains(base::ascii_lower(row.entity)) || pending.contains(base::ascii_lower("library:" + row.entity)))
    return true;
  return std::ranges::any_of(history_row_aliases(row),
                             [&](const std::string& alias) { return pending.contains(base::ascii_lower(alias)); });
}

bool account_row_favorite(const AccountLibraryRow& row, const IdSet& favorites) {
  if (row.entity.starts_with("favorite:")) return true;
  return std::ranges::any_of(history_row_aliases(row),
                             [&](const std::string& alias) { return favorites.contains(base::ascii_lower(alias)); });
}

ordered_json text_or_null(const std::optional<std::string>& text) { return text ? ordered_json(*text) : nullptr; }

ordered_json choice_json(const HistoryChoice& choice) {
  ordered_json out{{"value", choice.value}, {"label", choice.label}, {"count", choice.count}};
  if (choice.is_app) {
    out["appKnown"] = choice.app_known;
    out["icon"] = text_or_null(choice.icon);
  }
  return out;
}

ordered_json row_json(const HistoryPageRow& row) {
  ordered_json out;
  out["id"] = row.id;
  out["time"] = row.time;
  out["atMs"] = row.at_ms ? ordered_json(*row.at_ms) : nullptr;
  out["app"] = row.app;
  out["heading"] = text_or_null(row.heading);
  out["glyph"] = text_or_null(row.glyph);
  out["appKnown"] = row.app_known;
  out["icon"] = text_or_null(row.icon);
  out["artwork"] = text_or_null(row.artwork);
  out["deviceGlyph"] = text_or_null(row.device_glyph);
  out["text"] = row.text;
  out["copy"] = row.copy;
  out["edit"] = row.edit;
  out["original"] = text_or_null(row.original);
  out["versions"] = row.versions;
  out["recording"] = row.recording;
  out["accountRecording"] = row.account_recording;
  out["progress"] = text_or_null(row.progress);
  out["notice"] = text_or_null(row.notice);
  if (row.cleanup_label) out["cleanupLabel"] = *row.cleanup_label;
  if (row.retry) {
    out["retry"] = ordered_json{{"label", row.retry->label},
                                {"running", row.retry->running},
                                {"enabled", row.retry->enabled},
                                {"help", row.retry->help},
                                {"problem", text_or_null(row.retry->problem)}};
  } else {
    out["retry"] = nullptr;
  }
  if (row.attention) {
    out["attention"] =
        ordered_json{{"chip", row.attention->chip}, {"detail", row.attention->detail}, {"copy", row.attention->copy}};
  } else {
    out["attention"] = nullptr;
  }
  if (row.favorite) {
    out["favorite"] = ordered_json{{"on", row.favorite->on},
                                   {"enabled", row.favorite->enabled},
                                   {"label", row.favorite->label},
                                   {"help", row.favorite->help}};
  } else {
    out["favorite"] = nullptr;
  }
  return out;
}

}  // namespace

LibraryMode history_library_mode(const std::optional<std::string>& account,
                                 const std::optional<SavedLibraryChoice>& saved) {
  if (!account) return LibraryMode::this_device;
  if (saved && saved->account == *account) return saved->mode;
  return LibraryMode::all;
}

HistoryPage build_history_page(const HistoryPageInputs& inputs, const HistoryPageRequest& request,
                               const HistoryLibraryContext& library, std::int64_t now_ms) {
  HistoryPage page;
  const std::int32_t offset = clamp_offset_minutes(request.offset_minutes);
  const LibraryMode mode = history_library_mode(library.account, library.saved_choice);
  const HistoryFilter filter =
      mode == LibraryMode::library && request.filter == HistoryFilter::attention ? HistoryFilter::all : request.filter;
  const TimeWindow window = history_time_window(request.when, offset, now_ms);
  const std::string query = prepare_query(request.query);

  // Local entries: tallies over every shown entry, then the filters.
  std::uint64_t other_accounts = 0;
  std::uint64_t attention_tally = 0;
  std::map<std::string, AppTally> apps;
  std::vector<MergeRecord> records;
  // Ids of the local rows shown, for finding the account rows this PC also holds.
  const bool merging = mode == LibraryMode::all && !library.rows.empty();
  std::unordered_set<std::string> local_ids;
  const bool need_id = merging || !inputs.pending_deletions.empty() || filter == HistoryFilter::favorites;
  for (std::size_t i = 0; i < inputs.entries.size(); ++i) {
    const HistoryRow& slot = inputs.entries[i];
    if (!slot.readable) continue;
    const HistoryEntry& entry = slot.entry;
    const std::string* owner = text_member(entry, "journalOwner");
    if (inputs.journal_environment) {
      const std::string* environment = text_member(entry, "journalEnvironment");
      if (owner == nullptr || !inputs.journal_owner || *owner != *inputs.journal_owner || environment == nullptr ||
          *environment != *inputs.journal_environment)
        continue;
    } else if (owner != nullptr && (!inputs.journal_owner || *owner != *inputs.journal_owner)) {
      ++other_accounts;
      continue;
    }
    const std::string id = need_id ? history_json_id(entry) : std::string();
    if (inputs.pending_deletions.contains(id)) continue;
    const bool attention = entry_needs_attention(entry);
    if (attention) ++attention_tally;

    std::string label = local_row_app(entry);
    AppTally& tally = apps[label];
    ++tally.count;
    if (!tally.icon) {
      if (const std::string* exe = text_member(entry, "exe")) tally.icon = *exe;
    }
    const std::string* app_name = text_member(entry, "appName");
    if ((app_name != nullptr && !trim_text(*app_name).empty()) || tally.icon) tally.known = true;

    if (filter == HistoryFilter::favorites && !library.favorite_ids.contains(id)) continue;
    if (filter == HistoryFilter::attention && !attention) continue;
    if (request.app && label != *request.app) continue;
    const auto at = history_json_date_ms(entry);
    if ((window.start || window.end) && !window.contains(at)) continue;
    if (!query.empty() && !entry_matches_prepared(entry, query)) continue;
    if (mode != LibraryMode::library) {
      records.push_back({at, true, i});
      if (merging && !id.empty()) local_ids.insert(id);
    }
  }

  // Account rows.
  if (mode != LibraryMode::this_device && filter != HistoryFilter::attention && !request.app) {
    for (std::size_t i = 0; i < library.rows.size(); ++i) {
      const AccountLibraryRow& row = library.rows[i];
      if (account_row_pending(row, inputs.pending_deletions)) continue;
      if (filter == HistoryFilter::favorites && !account_row_favorite(row, library.favorite_ids)) continue;
      if (!library_row_matches_search(row, window, query)) continue;
      // A dictation this PC also holds is shown once, as its local row.
      if (mode == LibraryMode::all &&
          std::ranges::any_of(history_row_aliases(row),
                              [&](const std::string& alias) { return local_ids.contains(base::ascii_lower(alias)); }))
        continue;
      records.push_back({row.occurred_ms, false, i});
    }
  }
  std::ranges::stable_sort(records, [](const MergeRecord& a, const MergeRecord& b) {
    if (a.at_ms.has_value() != b.at_ms.has_value()) return a.at_ms.has_value();
    return a.at_ms && *a.at_ms > *b.at_ms;
  });

  page.count = records.size();
  std::size_t take = records.size();
  if (request.limit) {
    take = static_cast<std::size_t>(std::min<std::uint64_t>(*request.limit, records.size()));
    page.more = records.size() > *request.limit;
  }

  RowContext context;
  context.offset_minutes = offset;
  context.now_ms = now_ms;
  context.journal_owner = inputs.journal_owner;
  context.favorite_ids = &library.favorite_ids;
  context.favorites_unreadable = library.favorites_unreadable;
  context.running_retries = &inputs.running_retries;
  context.delivery_notice = inputs.delivery_notice;
  context.device_id = library.device_id;
  context.library_label = library.library_label;
  context.artworks = &library.artworks;
  const LocalTime today{now_ms, offset};

  for (std::size_t i = 0; i < take; ++i) {
    const MergeRecord& record = records[i];
    HistoryPageRow row;
    std::string title;
    if (record.local) {
      row = local_page_row(inputs.entries[record.index].entry, context);
      title = record.at_ms ? day_label({*record.at_ms, offset}, today) : "Earlier";
    } else {
      const AccountLibraryRow& source = library.rows[record.index];
      row = account_page_row(source, context);
      if (record.at_ms) title = day_label({*record.at_ms, offset}, today);
      else title = source.entity.starts_with("favorite:") ? "Saved" : "Earlier";
      if (row.artwork) page.artworks[*row.artwork] = library.artworks.at(*row.artwork);
    }
    if (page.groups.empty() || page.groups.back().title != title) page.groups.push_back({std::move(title), {}});
    page.groups.back().rows.push_back(std::move(row));
  }

  page.filter = filter;
  const auto chip = [](std::string value, std::string label, std::uint64_t count) {
    HistoryChoice choice;
    choice.value = std::move(value);
    choice.label = std::move(label);
    choice.count = count;
    return choice;
  };
  page.filters.push_back(chip("all", "All", 0));
  page.filters.push_back(chip("favorites", "Favorites", 0));
  if (mode != LibraryMode::library && (attention_tally > 0 || filter == HistoryFilter::attention))
    page.filters.push_back(chip("attention", "Needs attention", attention_tally));
  page.app = request.app;
  if (mode != LibraryMode::library) {
    for (auto& [label, tally] : apps) page.apps.push_back({label, label, tally.count, true, tally.known, tally.icon});
  }
  if (library.account) {
    LibraryPicker picker{std::string(mode_value(mode)), mode_label(mode, library.library_label), {}};
    for (LibraryMode option : {LibraryMode::all, LibraryMode::this_device, LibraryMode::library})
      picker.options.push_back(chip(std::string(mode_value(option)), mode_label(option, library.library_label), 0));
    page.picker = std::move(picker);
  }

  if (page.groups.empty() && page.count == 0) {
    if (mode == LibraryMode::library && query.empty()) {
      page.empty = HistoryEmptyState{filter == HistoryFilter::favorites ? "No favorites yet." : "No dictations yet.",
                                     std::nullopt, std::nullopt};
    } else if (!query.empty() || filter != HistoryFilter::all || request.app || request.when.kind != WhenKind::any) {
      page.empty = HistoryEmptyState{"No dictations match.", std::nullopt, "Clear filters"};
    } else {
      page.empty = HistoryEmptyState{"Nothing here yet", "Everything you dictate shows up here.", std::nullopt};
    }
  }
  if (other_accounts > 0)
    page.others = "Some dictations are saved on this PC for another account. Nothing was deleted.";
  if (library.favorites_unreadable) page.favorites_problem = std::string(kFavoritesUnreadable);
  page.new_favorite = mode == LibraryMode::library && filter == HistoryFilter::favorites;
  if (inputs.pending_deletions.size() == 1) page.undo = "Dictation deleted";
  if (inputs.pending_deletions.size() > 1) page.undo = fmt::format("{} dictations deleted", inputs.pending_deletions.size());
  return page;
}

ordered_json history_page_json(const HistoryPage& page) {
  ordered_json groups = ordered_json::array();
  for (const HistoryPageGroup& group : page.groups) {
    ordered_json rows = ordered_json::array();
    for (const HistoryPageRow& row : group.rows) rows.push_back(row_json(row));
    groups.push_back(ordered_json{{"title", group.title}, {"rows", std::move(rows)}});
  }
  const auto choices = [](const std::vector<HistoryChoice>& list) {
    ordered_json out = ordered_json::array();
    for (const HistoryChoice& choice : list) out.push_back(choice_json(choice));
    return out;
  };
  ordered_json out;
  out["groups"] = std::move(groups);
  out["olderDays"] = page.older_days;
  out["more"] = page.more;
  out["count"] = page.count;
  if (page.empty) {
    out["empty"] = ordered_json{
        {"title", page.empty->title}, {"line", text_or_null(page.empty->line)}, {"clear", text_or_null(page.empty->clear)}};
  } else {
    out["empty"] = nullptr;
  }
  out["others"] = text_or_null(page.others);
  out["filter"] = filter_value(page.filter);
  out["filters"] = choices(page.filters);
  out["app"] = text_or_null(page.app);
  out["apps"] = choices(page.apps);
  if (page.picker) {
    out["picker"] =
        ordered_json{{"shown", page.picker->shown}, {"label", page.picker->label}, {"options", choices(page.picker->options)}};
  } else {
    out["picker"] = nullptr;
  }
  out["favoritesProblem"] = text_or_null(page.favorites_problem);
  out["newFavorite"] = page.new_favorite;
  out["undo"] = text_or_null(page.undo);
  ordered_json artworks = ordered_json::object();
  for (const auto& [key, value] : page.artworks) artworks[key] = value;
  out["artworks"] = std::move(artworks);
  return out;
}

}  // namespace zuvo::desktop::history_windows
