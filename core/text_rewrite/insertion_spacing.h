#pragma once
// Fits a text to what already stands before the caret: a capital at a sentence start and one
// leading space where smart spacing asks for it. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::core::text_rewrite {

struct InsertionSpacingRequest {
  std::optional<std::string> preceding_context;  // the text before the caret, when known
  std::optional<std::string> last_insertion;     // used only without a preceding context
  bool capitalize_at_sentence_start = false;
  bool smart_spacing = false;
};

// With a preceding context: capitalises a text that starts a sentence (when asked) and puts one
// space in front when smart spacing says so. Without one: spaces against the last insertion
// only, never capitalising. Fails with "text_too_long" when capitalising passes the limit.
base::Result<std::string> fit_insertion(std::string_view text,
                                        const InsertionSpacingRequest& request);

}  // namespace zuvo::core::text_rewrite
