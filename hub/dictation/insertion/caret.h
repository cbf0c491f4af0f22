#pragma once
// The text before the caret of the focused field of a window (at most 64
// characters), for smart spacing and capitalisation. Every failure is a short
// reason text; the reader never guesses and never reads a password field.

#include <expected>
#include <string>
#include <string_view>

#include "os/desktop/desktop_types.h"

namespace zuvo::hub::dictation::insertion {

struct InsertionServices;

// The text, or the reason it could not be read ("a password field", …).
using CaretRead = std::expected<std::string, std::string>;

inline constexpr std::size_t kBeforeCaretCharacters = 64;

// The last 64 characters; an empty text only when the caret is (or may be)
// at the start of the field.
CaretRead preceding_text_tail(std::string_view text, bool caret_at_field_start);

CaretRead read_text_before_caret(InsertionServices& services, os::WindowId window);

}  // namespace zuvo::hub::dictation::insertion
