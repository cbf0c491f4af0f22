#pragma once
// The cleanup label a History row shows under a dictation that went through AI cleanup, and the
// key under which the History service caches a built page. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/history_windows/page_search.h"

namespace zuvo::desktop::history_windows {

// From the cleanup members of `fields` (an entry's `transcriptOrigin`): "AI cleanup · <outcome>"
// then the reason detail, model and provider when present; none without a boolean
// `cleanupApplied`.
std::optional<std::string> cleanup_label(const nlohmann::json& fields);

// Query trimmed and lower-cased, window, clamped offset and the caller's text, joined by "|".
std::string history_page_cache_key(const HistoryPageRequest& request, std::string_view caller_text);

}  // namespace zuvo::desktop::history_windows
