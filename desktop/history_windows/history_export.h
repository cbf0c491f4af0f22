#pragma once
// The plain-text export of dictation history: each readable entry one block ("[" UTC date "] "
// app, a line feed, the text, a line feed), the blocks joined by a line feed. A text typed into a
// password field or a field whose privacy was not confirmed is never written: its notice is.
// Pure and thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_row.h"

namespace zuvo::desktop::history_windows {

// One entry's block.
std::string history_export_line(const HistoryEntry& entry);

// The blocks of the readable entries `owner` may see (an entry with a text `journalOwner` only
// for that owner), in list order, joined; with their number.
std::pair<std::string, std::size_t> join_export_lines(const HistoryRows& rows, const std::optional<std::string>& owner);

}  // namespace zuvo::desktop::history_windows
