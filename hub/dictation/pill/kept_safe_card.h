#pragma once
// The card of a dictation that could not be typed and was kept in History. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/pill/pill_state.h"

namespace zuvo::hub::dictation {

// A "keptSafe" state whose quote is `text` on one line (line breaks joined by single spaces,
// trimmed); `copied` switches the copy button to "Copy again". Never fails.
PillState kept_safe_card(std::string_view text, std::optional<std::string> sentence, bool copied);

}  // namespace zuvo::hub::dictation
