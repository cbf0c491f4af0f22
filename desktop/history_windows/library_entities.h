#pragma once
// Account-library rows from the `entities` list of a library page. Pure and thread-safe.

#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/library_rows.h"

namespace zuvo::desktop::history_windows {

// The rows of the values whose "tombstone" is the boolean false and that read as rows, in list
// order; a value without "tombstone" or with any other value there is skipped. Not a list: empty.
std::vector<AccountLibraryRow> library_rows_from_json(const nlohmann::json& entities);

}  // namespace zuvo::desktop::history_windows
