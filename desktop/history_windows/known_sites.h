#pragma once
// The known websites and desktop applications that History rows are labelled with. Pure and
// thread-safe; the tables are constant.

#include <optional>
#include <span>
#include <string_view>

namespace zuvo::desktop::history_windows {

struct KnownSite {
  std::string_view id;
  std::string_view name;
  std::span<const std::string_view> hosts;     // exact host names
  std::span<const std::string_view> suffixes;  // the host itself or any host under it
};

// The 65 rows in their matching order.
std::span<const KnownSite> known_sites();
// The first row with a rule matching the host (lower-case ASCII), or none.
const KnownSite* known_site_for_host(std::string_view host);
const KnownSite* known_site_by_id(std::string_view id);

// The display name of a known executable base name, compared without ASCII case; first row wins.
std::optional<std::string_view> known_app_name(std::string_view exe_base_name);

}  // namespace zuvo::desktop::history_windows
