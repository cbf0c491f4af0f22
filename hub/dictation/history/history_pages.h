#pragma once
// The History page and the recent dictations as the History thread serves them: the front end's
// page ask made the page builder's request, the page built from the owner's rows, and the newest
// rows of a page in their day groups. Account-library rows are not read here: the page holds this
// PC's rows. Serving runs on the History thread with the owner; the rest is pure.

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/page_builder.h"
#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history_rows/history_rows.h"

namespace zuvo::hub::dictation::history {

inline constexpr std::string_view kLibraryLabel = "Account library";

// The page builder's request for the command's `ask`, as sent.
desktop::history_windows::HistoryPageRequest page_request_of(const HistoryPageAsk& ask);

// The page of `request` over the owner's rows; "unavailable" while History is off, and when the
// signed-in account changed while the page was built.
std::expected<desktop::history_windows::HistoryPage, std::string> serve_history_page(
    HistoryOwner& owner, const desktop::history_windows::HistoryPageRequest& request);

// The answer of `Recent`: the newest `count` rows of the scope as {"groups", "artworks"}, from a
// page of `count` × 10 rows (saturating); "unavailable" as for a page.
std::expected<nlohmann::json, std::string> serve_recent_rows(HistoryOwner& owner, std::uint32_t count,
                                                             std::int32_t offset_minutes);

// The newest `count` rows of `page` (its groups are newest first), kept under their titles, with
// the page's artworks: {"groups", "artworks"}.
nlohmann::json recent_history_rows(std::uint32_t count, const desktop::history_windows::HistoryPage& page);

// The page as the front end reads it.
nlohmann::json history_page_answer(const desktop::history_windows::HistoryPage& page);

}  // namespace zuvo::hub::dictation::history
