#include "hub/dictation/history/history_pages.h"

#include "desktop/history_windows/favorite_toggle.h"

#include <algorithm>
#include <limits>

#include "base/time.h"

namespace zuvo::hub::dictation::history {
namespace {

namespace hw = desktop::history_windows;
using nlohmann::json;

constexpr std::string_view kUnavailable = "unavailable";
constexpr std::uint64_t kRecentPageFactor = 10;

hw::HistoryFilter filter_of(HistoryFilter filter) {
  switch (filter) {
    case HistoryFilter::favorites: return hw::HistoryFilter::favorites;
    case HistoryFilter::attention: return hw::HistoryFilter::attention;
    case HistoryFilter::all: break;
  }
  return hw::HistoryFilter::all;
}

hw::HistoryWhen when_of(const When& when) {
  hw::HistoryWhen out;
  switch (static_cast<WhenKind>(when.content.index())) {
    case WhenKind::any: out.kind = hw::WhenKind::any; break;
    case WhenKind::today: out.kind = hw::WhenKind::today; break;
    case WhenKind::last7: out.kind = hw::WhenKind::last7; break;
    case WhenKind::last30: out.kind = hw::WhenKind::last30; break;
    case WhenKind::range: {
      const auto& range = std::get<WhenRange>(when.content);
      out.kind = hw::WhenKind::range;
      out.from = range.from;
      out.to = range.to;
      break;
    }
  }
  return out;
}

}  // namespace

hw::HistoryPageRequest page_request_of(const HistoryPageAsk& ask) {
  hw::HistoryPageRequest request;
  request.query = ask.query;
  request.offset_minutes = ask.offset_minutes;
  request.filter = filter_of(ask.filter);
  request.app = ask.app;
  request.when = when_of(ask.when);
  request.older_days = ask.older_days;
  request.limit = ask.limit;
  return request;
}

std::expected<hw::HistoryPage, std::string> serve_history_page(HistoryOwner& owner,
                                                               const hw::HistoryPageRequest& request) {
  if (!owner.on()) return std::unexpected(std::string(kUnavailable));
  const auto account = owner.signed_in();

  hw::HistoryPageInputs inputs;
  inputs.entries = owner.rows;
  inputs.pending_deletions = owner.pending_keys();
  inputs.journal_owner = account;
  // Rows are stamped with the environment they were taken in ("prod" unless told otherwise).
  if (account) {
    inputs.journal_environment =
        owner.context && owner.context->environment_label ? owner.context->environment_label() : std::string("prod");
  }

  hw::HistoryLibraryContext library;
  library.account = account;
  library.library_label = std::string(kLibraryLabel);
  library.favorites_unreadable = owner.favorites.unreadable;
  library.favorite_ids = hw::favorite_id_set(owner.favorites);

  auto page = hw::build_history_page(inputs, request, library, base::unix_ms_now());
  // A page built for one account must not reach another.
  if (owner.signed_in() != account) return std::unexpected(std::string(kUnavailable));
  return page;
}

std::expected<json, std::string> serve_recent_rows(HistoryOwner& owner, std::uint32_t count,
                                                   std::int32_t offset_minutes) {
  hw::HistoryPageRequest request;
  request.offset_minutes = offset_minutes;
  request.limit = std::uint64_t{count} * kRecentPageFactor;  // cannot overflow: count is 32-bit
  auto page = serve_history_page(owner, request);
  if (!page) return std::unexpected(page.error());
  return recent_history_rows(count, *page);
}

json recent_history_rows(std::uint32_t count, const hw::HistoryPage& page) {
  const json whole = history_page_answer(page);
  json groups = json::array();
  std::uint64_t left = count;
  for (const auto& group : whole["groups"]) {
    if (left == 0) break;
    json rows = json::array();
    for (const auto& row : group["rows"]) {
      if (left == 0) break;
      rows.push_back(row);
      --left;
    }
    groups.push_back(json{{"title", group["title"]}, {"rows", std::move(rows)}});
  }
  return json{{"groups", std::move(groups)}, {"artworks", whole["artworks"]}};
}

json history_page_answer(const hw::HistoryPage& page) {
  // The bridge's value type keeps its keys sorted; the front end reads the page by key.
  return json::parse(hw::history_page_json(page).dump());
}

}  // namespace zuvo::hub::dictation::history
