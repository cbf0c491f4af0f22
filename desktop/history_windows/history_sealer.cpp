#include "desktop/history_windows/history_sealer.h"

namespace zuvo::desktop::history_windows {

PayloadSealer history_sealer(os::ProtectedStore& store) {
  return PayloadSealer{
      [&store](std::string_view plain) { return store.protect(plain, kHistorySealLabel); },
      [&store](std::string_view sealed) { return store.unprotect(sealed, kHistorySealLabel); },
  };
}

}  // namespace zuvo::desktop::history_windows
