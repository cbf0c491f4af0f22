#pragma once
// Snippets: a take that is only a trigger phrase becomes the snippet's body, with its
// "{{DATE}}", "{{TIME}}" and "{{CLIPBOARD}}" placeholders filled from values the caller supplies
// already formatted. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::core::text_rewrite {

struct Snippet {
  std::string trigger;
  std::string body;
};

// Placeholder values; absent is not the same as empty (an empty date fills "{{DATE}}" with "").
struct PlaceholderValues {
  std::optional<std::string> date;
  std::optional<std::string> time;
  std::optional<std::string> clipboard;
};

struct LocalExpansion {
  std::string text;
  bool needs_clipboard = false;
};

struct OnlineExpansion {
  std::string text;
  bool needs_clipboard = false;
  bool needs_clock = false;
};

inline constexpr std::string_view kDatePlaceholder = "{{DATE}}";
inline constexpr std::string_view kTimePlaceholder = "{{TIME}}";
inline constexpr std::string_view kClipboardPlaceholder = "{{CLIPBOARD}}";

// The body of the snippet whose trigger equals the whole text, ignoring case, surrounding white
// space and trailing sentence marks; of several, the byte-wise smallest trigger, then body.
std::optional<std::string> match_snippet(std::string_view text,
                                         const std::vector<Snippet>& snippets,
                                         bool skip_empty_triggers);

// Fills date and time (empty when absent) and the clipboard; without a clipboard value an
// unfilled "{{CLIPBOARD}}" is left in place and reported. Fails with "text_too_long".
base::Result<LocalExpansion> expand_placeholders_local(std::string_view body,
                                                       const PlaceholderValues& values);

// Fills all three, or, when a value the body needs is absent, answers `request_text` unchanged
// with the missing values flagged. Fails with "text_too_long".
base::Result<OnlineExpansion> expand_snippet_online(std::string_view request_text,
                                                    std::string_view body,
                                                    const PlaceholderValues& values);

// Every occurrence, left to right, without overlap. Fails with "text_too_long".
base::Result<std::string> replace_placeholder(std::string_view text, std::string_view placeholder,
                                              std::string_view value);

}  // namespace zuvo::core::text_rewrite
