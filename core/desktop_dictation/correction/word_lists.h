#pragma once
// The built-in word lists of the learning checks: everyday English words (SCOWL sizes 10 and 20),
// very common first names, number words and date and time words. The two large lists are read
// from their compiled-in text once, on first use (concurrent first callers wait). Lookups are
// exact, byte for byte; callers pass lower-case keys. Pure and thread-safe.

#include <cstddef>
#include <string_view>

namespace zuvo::core::desktop_dictation::correction {

// Straight apostrophes are made first; a word ending in "'s" that is not listed is looked up
// without it ("kitten's" as "kitten"). No lower-casing: "Zone" is not an everyday word.
bool is_everyday_word(std::string_view word);
bool is_common_first_name(std::string_view key);
bool is_number_word(std::string_view key);        // "zero" … "billion", "first" … "midnight"
bool is_date_or_time_word(std::string_view key);  // day and month names, "today", "am", "pm" …

// Sizes of the two read lists, for checks of the compiled-in data.
std::size_t everyday_word_count();
std::size_t common_first_name_count();

// The compiled-in texts (one entry per line, CR LF, "#" comment lines), defined by generated
// sources.
std::string_view everyday_words_text();
std::string_view first_names_text();

}  // namespace zuvo::core::desktop_dictation::correction
