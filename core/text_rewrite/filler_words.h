#pragma once
// Filler removal: hesitation words (uh, hmm …) leave a take, and the commas, sentence ends,
// spaces and capitals around them are repaired. Fillers the user is talking about stay: in
// quotations, in mentions ("the word um is …", "replace um with uh"), as part of a name
// ("Ah Kim"), and ambiguous words in capitals ("ER"). Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::core::text_rewrite {

// A filler that is also a word in some language, with the reason it is kept out of non-English
// takes.
struct AmbiguousFiller {
  std::string_view word;
  std::string_view note;
};
const std::vector<std::string_view>& builtin_fillers();   // the 13 always used
const std::vector<AmbiguousFiller>& ambiguous_fillers();  // the 5 for English takes

// True when `word`, lower-cased, is one of the 18 built-in fillers.
bool is_builtin_filler(std::string_view word);

// The built-in fillers, the ambiguous ones when `ambiguous_on`, then the user's fillers that are
// not built-in (in their order).
std::vector<std::string> filler_list_for_take(const std::vector<std::string>& user_fillers,
                                              bool ambiguous_on);

// Removes `fillers` (matched case-insensitively as whole words) from `text`. A text with nothing
// removed comes back byte for byte; otherwise spaces are collapsed. Fails with "text_too_long".
base::Result<std::string> remove_fillers(std::string_view text,
                                         const std::vector<std::string>& fillers);

// Whether the text after byte `position` reads as a sentence about the word just before it.
bool continues_as_mention(std::string_view text, std::size_t position, bool fallback);
// The first word that is not a built-in filler, looking at four words at most.
std::optional<std::string> first_content_word(std::string_view text);
// Whether the last word of `text`, or the one before it, is the, this, that, these or those.
bool ends_with_determiner(std::string_view text);

}  // namespace zuvo::core::text_rewrite
