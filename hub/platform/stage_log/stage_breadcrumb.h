#pragma once
// Breadcrumbs: stage lines that may come before the stage log is open. Until
// then the first four are held (later ones dropped); once it is open they are
// written at once. Thread-safe.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::hub::platform {

void stage_breadcrumb(std::string_view stage, std::string_view detail);

// Takes the held breadcrumbs, oldest first, and empties the queue.
std::vector<std::pair<std::string, std::string>> take_early_breadcrumbs();

}  // namespace zuvo::hub::platform
