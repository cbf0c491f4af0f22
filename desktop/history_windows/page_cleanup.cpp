#include "desktop/history_windows/page_cleanup.h"

#include <vector>

#include <fmt/format.h>

#include "desktop/history_windows/page_text.h"

namespace zuvo::desktop::history_windows {

std::optional<std::string> cleanup_label(const nlohmann::json& fields) {
  if (!fields.is_object()) return std::nullopt;
  const auto applied = fields.find("cleanupApplied");
  if (applied == fields.end() || !applied->is_boolean()) return std::nullopt;
  const std::string* reason = text_member(fields, "cleanupReason");
  std::vector<std::string> parts{"AI cleanup"};
  if (applied->get<bool>()) {
    parts.emplace_back(reason != nullptr && *reason == "unchanged" ? "Unchanged" : "Applied");
  } else if (reason != nullptr) {
    parts.emplace_back("Kept original");
    std::string detail = *reason;
    std::ranges::replace(detail, '_', ' ');
    parts.push_back(std::move(detail));
  } else {
    parts.emplace_back("Not applied");
  }
  for (const char* key : {"cleanupResponseModel", "cleanupResponseProvider"})
    if (const std::string* text = text_member(fields, key)) parts.push_back(*text);
  return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

std::string history_page_cache_key(const HistoryPageRequest& request, std::string_view caller_text) {
  std::string window;
  switch (request.when.kind) {
    case WhenKind::any: window = "any"; break;
    case WhenKind::today: window = "today"; break;
    case WhenKind::last7: window = "last7"; break;
    case WhenKind::last30: window = "last30"; break;
    case WhenKind::range:  // the length keeps "a:b"+"c" apart from "a"+"b:c"
      window = fmt::format("range:{}:{}:{}", request.when.from.size(), request.when.from, request.when.to);
      break;
  }
  return fmt::format("{}|{}|{}|{}", prepare_query(request.query), window,
                     clamp_offset_minutes(request.offset_minutes), caller_text);
}

}  // namespace zuvo::desktop::history_windows
