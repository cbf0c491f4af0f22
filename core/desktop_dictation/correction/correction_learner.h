#pragma once
// The correction learner: lines up what dictation typed with what the user made of it, word by
// word, and keeps the replacements that look like a misheard name or term (short, not case or
// punctuation only, no numbers, dates or code, not ordinary English rewording, sounding alike),
// with a skip reason for every replacement it does not keep. The online mode leaves the
// language-dependent rules (English words, first names, sound) to the cloud check that follows.
// Pure and thread-safe; never fails.

#include "core/desktop_dictation/correction/learner_records.h"

namespace zuvo::core::desktop_dictation::correction {

// A text longer than this many characters is not learned from ("too_long").
inline constexpr std::size_t kMaxFixChars = 8'192;
// Neither side of a learned pair is longer than this many characters.
inline constexpr std::size_t kMaxPhraseChars = 40;

LearnResult learn_corrections(const Request& request);

}  // namespace zuvo::core::desktop_dictation::correction
