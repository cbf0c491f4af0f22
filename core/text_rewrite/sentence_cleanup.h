#pragma once
// Single-step rewrites of a dictated text: capitalising its first letter, collapsing spaces and
// cutting a trailing back-channel sentence ("Thanks. Uh-huh." → "Thanks."). Pure and thread-safe.

#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::core::text_rewrite {

// The first letter (L*) takes its full upper-case mapping (ß → SS), wherever it stands; a text
// without a letter comes back unchanged. Fails with "text_too_long" past kMaxResultBytes.
base::Result<std::string> capitalize_first(std::string_view text);

// Runs of U+0020 become one, a space before "," or "." goes, white space is trimmed at both
// ends. Other white space inside the text stays.
std::string collapse_spaces(std::string_view text);

// Cuts a last sentence that is only a back-channel ("yeah", "uh-huh", "mm hmm", "oh, yeah" …)
// after a ".", "!" or "?" followed by white space.
std::string strip_trailing_phantom(std::string_view text);

}  // namespace zuvo::core::text_rewrite
