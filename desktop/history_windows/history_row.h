#pragma once
// `HistoryRow`: one element of `history.json` in memory. A readable row carries its entry; a
// locked row (sealed for another user or damaged) keeps only the element as it was read, so it is
// written back unchanged and never lost. Values; the history owner holds the list.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::history_windows {

struct HistoryRow {
  bool readable = false;
  nlohmann::json entry = nlohmann::json::object();  // empty when locked
  std::string id;                                   // upper-case UUID text: the row's key
  // The element as it is to be written (the envelope read or last sealed); dropped by every change
  // of the entry so that the next write seals it afresh.
  std::optional<nlohmann::json> sealed_copy;
  friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

using HistoryRows = std::vector<HistoryRow>;

}  // namespace zuvo::desktop::history_windows
