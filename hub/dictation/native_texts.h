#pragma once
// Texts the native side shows itself (tray menu and the like), by key.

#include <string>
#include <string_view>

namespace zuvo::hub::dictation {

// The native text for `key` in `locale`; the English text for every locale
// today. An unknown key answers the key itself so a missing entry is visible.
std::string native_text(std::string_view key, std::string_view locale);

}  // namespace zuvo::hub::dictation
