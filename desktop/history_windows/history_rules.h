#pragma once
// Decisions about entries that several history operations share: what must never be trimmed,
// whether text may be copied, whether a text-less entry can still get its text from the cloud,
// whose entry it is, the newest-first order, and what retention may remove. Locked rows count as
// values that are not entries. Pure and thread-safe.
//
// Id sets from callers hold lower-case UUID texts.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_row.h"

namespace zuvo::desktop::history_windows {

using IdSet = std::set<std::string>;

// The entry still carries something for the user: a delivery needing attention, text that counts,
// or (without text) a recording.
bool history_entry_is_protected(const HistoryEntry& entry);
// One flag per row: locked rows, protected entries and entries whose id is in `protected_ids`.
std::vector<bool> history_protection_flags(std::span<const HistoryRow> rows, const IdSet& protected_ids);

// No details: true; 0/1: false; no reason: true; "targetPrivacyUnconfirmed": only with the
// disposition "explicit_ordinary_v1"; "secureField": false; any other reason: true.
bool delivery_copy_decision(const std::optional<DeliveryDetails>& details);
bool history_copy_allowed(const HistoryEntry& entry);

// (takeId, route) of a text-less entry whose recording may go to the cloud.
std::optional<std::pair<std::string, std::string>> history_cloud_request_for_retry(const HistoryEntry& entry);

bool history_entry_owned_by(const HistoryEntry& entry, const std::optional<std::string>& owner);

// Stable, newest `date` first; locked rows and undated entries last in their previous order.
void sort_history_newest_first(HistoryRows& rows);

// Ids (lower case; empty when none) of entries strictly older than `cutoff_ms`, not in
// `protected_ids`; the retention form also requires a settled delivery state (2-4 or none).
std::vector<std::string> select_retention_candidates(std::span<const HistoryRow> rows, std::int64_t cutoff_ms,
                                                     const IdSet& protected_ids);
std::vector<std::string> select_age_candidates(std::span<const HistoryRow> rows, std::int64_t cutoff_ms,
                                               const IdSet& protected_ids);

// Ids of entries named by `ids` or by any of `lists` (compared as UUIDs), in row order.
std::vector<std::string> select_ids_in_sets(std::span<const HistoryRow> rows, const IdSet& ids,
                                            std::span<const IdSet> lists);
// True when one of `lists` names `id` as a UUID (either case).
bool history_id_listed(std::span<const IdSet> lists, std::string_view id);

}  // namespace zuvo::desktop::history_windows
