#pragma once
// How far apart two short texts are, in spelling and in sound: the optimal-string-alignment
// distance, a phonetic key and the sounds-alike test built on them. Meant for words and phrases
// of a few dozen characters (the distance fills a whole table). Pure and thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::core::desktop_dictation::correction {

// Restricted Damerau-Levenshtein distance over characters, compared as code points without
// folding: an adjacent swap costs 1 ("form"/"from").
std::size_t osa_distance(std::string_view a, std::string_view b);

// The ASCII letters of the folded text reduced to a consonant skeleton ("Philip" gives "flp",
// "church" "srs"); empty when the text has no ASCII letter.
std::string phonetic_key(std::string_view text);

// True when the compact folded forms are within a third of their length of each other, or the
// phonetic keys are within a quarter and start with the same letter. False when either compact
// form is empty.
bool sounds_alike(std::string_view a, std::string_view b);

}  // namespace zuvo::core::desktop_dictation::correction
