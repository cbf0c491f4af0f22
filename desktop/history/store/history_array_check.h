#pragma once
// Recognises a history file without reading its entries: a JSON array whose elements each carry a
// unique UUID identity ("id"; in the Windows format also "Id", which must then agree with "id").
// Pure and thread-safe.
//
// Failure codes: "unknown_custody" (not such an array, or text after it),
// "ambiguous_history_identity" (Windows format: "id" and "Id" differ),
// "duplicate_history_identity" (two elements name one UUID, compared in upper case).

#include <string_view>

#include "base/error.h"

namespace zuvo::desktop::history::store {

// Elements may nest at most 126 levels deep, counting the element itself.
base::Status check_history_array(std::string_view bytes, bool windows_format);

}  // namespace zuvo::desktop::history::store
