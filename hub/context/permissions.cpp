#include "hub/context/permissions.h"

#include <algorithm>

namespace zuvo::hub::context {
namespace {

bool context_matches(const ExecutionContext& context, const CallOrigin& origin) {
  if (!context.remote) return origin.is_local();
  if (origin.is_local()) return false;
  auto pattern = LabelPattern::parse(context.origin_pattern);
  return pattern && pattern->matches(origin.url);
}

bool labels_match(const GrantEntry& entry, std::string_view window_label,
                  std::string_view webview_label) {
  const auto hits = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const LabelPattern& p) { return p.matches(label); });
  };
  return hits(entry.webview_patterns, webview_label) || hits(entry.window_patterns, window_label);
}

}  // namespace

PermissionAuthority::PermissionAuthority(Catalogue catalogue, ResolvedPermissions resolved)
    : catalogue_(std::move(catalogue)), resolved_(std::move(resolved)) {}

std::optional<std::vector<GrantEntry>> PermissionAuthority::resolve_access(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const CallOrigin& origin) const {
  if (auto denied = resolved_.denied.find(command); denied != resolved_.denied.end()) {
    for (const auto& entry : denied->second) {
      if (context_matches(entry.context, origin)) return std::nullopt;
    }
  }
  const auto granted = resolved_.allowed.find(command);
  if (granted == resolved_.allowed.end()) return std::nullopt;
  std::vector<GrantEntry> kept;
  for (const auto& entry : granted->second) {
    if (context_matches(entry.context, origin) && labels_match(entry, window_label, webview_label)) {
      kept.push_back(entry);
    }
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace zuvo::hub::context
