#pragma once
// `PayloadSealer`: seals history entries and favourites to the current user, and opens them
// again, under the one dictation history label. Stateless apart from the protected store it wraps;
// callable from any thread when that store is.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "os/protect/protected_store.h"

namespace zuvo::desktop::history_windows {

// The entropy label of every history and favourites seal (25 ASCII bytes).
inline constexpr std::string_view kHistorySealLabel = "zuvo.dictation.history.v1";
static_assert(kHistorySealLabel.size() == 25);

struct PayloadSealer {
  std::function<base::Result<std::string>(std::string_view plain)> seal;
  std::function<base::Result<std::string>(std::string_view sealed)> open;
};

// The user's protected store bound to the history label; `store` must outlive the sealer.
PayloadSealer history_sealer(os::ProtectedStore& store);

}  // namespace zuvo::desktop::history_windows
