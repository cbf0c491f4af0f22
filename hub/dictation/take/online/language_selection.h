#pragma once
// The take's language selection in the form the realtime start message carries. Pure.

#include <string>
#include <string_view>

namespace zuvo::hub::dictation::take::online {

// normalize_language_selection: "auto" for an empty or automatic selection, the one code of a
// single language, or a JSON array text of the codes for several. A selection starting with "["
// is read as a JSON array; otherwise codes are separated by ",", "+" or blanks. Duplicates are
// dropped; a selection that cannot be read is "auto".
std::string normalize_language_selection(std::string_view selection);

}  // namespace zuvo::hub::dictation::take::online
