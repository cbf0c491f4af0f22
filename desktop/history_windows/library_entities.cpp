#include "desktop/history_windows/library_entities.h"

namespace zuvo::desktop::history_windows {

std::vector<AccountLibraryRow> library_rows_from_json(const nlohmann::json& entities) {
  std::vector<AccountLibraryRow> rows;
  if (!entities.is_array()) return rows;
  for (const auto& value : entities) {
    if (!value.is_object()) continue;
    const auto tombstone = value.find("tombstone");
    // Only an explicit false is a live row: a store that cannot say is not trusted with a row.
    if (tombstone == value.end() || !tombstone->is_boolean() || tombstone->get<bool>()) continue;
    if (auto row = read_account_library_row(value)) rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace zuvo::desktop::history_windows
