#pragma once
// Test support: history rows made from short JSON texts.

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/history_row.h"

namespace zuvo::desktop::history_windows::test {

// The id of entry `n`: a fixed lower-case UUID text.
inline std::string id_of(int n) { return fmt::format("00000000-0000-4000-8000-{:012d}", n); }

// A readable row for entry `n` dated `day` days after 2024-01-01, with `members` (JSON members
// without braces) added.
inline HistoryRow row(int n, int day, const std::string& members = "") {
  const std::string text = fmt::format(R"({{"id":"{}","date":"2024-01-{:02d}T00:00:00.000+00:00"{}{}}})", id_of(n),
                                       day + 1, members.empty() ? "" : ",", members);
  auto entry = parse_json_text(text).value();
  return HistoryRow{true, entry, *history_id_upper(id_of(n)), std::nullopt};
}

inline HistoryRow locked_row(int n) {
  return HistoryRow{false, nlohmann::json::object(), *history_id_upper(id_of(n)),
                    nlohmann::json{{"NativePayloadVersion", 1}, {"id", id_of(n)}}};
}

}  // namespace zuvo::desktop::history_windows::test
