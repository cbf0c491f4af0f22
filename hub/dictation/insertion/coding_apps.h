#pragma once
// Coding applications: at take start the probe reads, within 400 ms, the names
// the application in front shows (tabs, trees, editor panes) and the classes
// around its focused element, and keeps the coding-app rules' probe for that
// take; at the end the take's text is rewritten into those names and file
// tags. The probe slot has its own lock, held only to store or take it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictation/coding_apps/coding_apps.h"
#include "hub/dictation/insertion/file_tags.h"
#include "hub/dictation/insertion/foreground.h"
#include "os/clock/clock.h"
#include "os/desktop/ui_automation.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

// The probe of one take.
struct CodingAppProbe {
  core::dictation::coding_apps::CodingProbe probe{};
  std::uint64_t take = 0;
};

struct CodingAppResult {
  std::string text{};
  std::optional<std::vector<Segment>> segments{};  // only when a segment is a file tag
  bool applied = false;

  friend bool operator==(const CodingAppResult&, const CodingAppResult&) = default;
};

inline constexpr std::chrono::milliseconds kCodingProbeBudget{400};

// Stores the probe of take `take` when the application in front is a coding
// application and the setting "codingAppsEnabled" is not false. Called right
// after the screen context capture with its title and text.
void probe_coding_app(InsertionServices& services, os::Clock& clock, std::uint64_t take, std::string_view title,
                      std::string_view screen_text);
// Empties the probe slot (a dropped take).
void forget_coding_app_probe(InsertionServices& services);

// Rewrites the take's text with its probe; the probe of another take is left
// in place and the text comes back unchanged.
CodingAppResult apply_coding_app_rewrite(InsertionServices& services, std::uint64_t take,
                                         const std::optional<std::string>& app_key, std::string_view text, bool skip);

// Adjusts the first segment after smart spacing changed the start of the
// text; none when the segments no longer spell `spaced`.
std::optional<std::vector<Segment>> carry_spacing_into_segments(const CodingAppResult& result,
                                                                std::string_view spaced);

// The image path, else the image name.
std::optional<std::string> target_app_key(const PasteTarget& target);

using ElementCondition = std::function<bool(const os::ElementInfo&)>;
// Control type is one of `ids`; none for an empty list.
std::optional<ElementCondition> control_type_condition(std::span<const std::int32_t> ids);

}  // namespace zuvo::hub::dictation::insertion
