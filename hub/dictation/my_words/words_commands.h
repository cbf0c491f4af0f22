#pragma once
// The command wrappers of "dictation_words_view" (argument `query`) and "dictation_words_change"
// (arguments `change` and `query`): read the arguments, run the body on the blocking pool and
// answer the view, the change outcome or the CommandError.

#include "hub/dictation/my_words/my_words.h"
#include "hub/shell/command.h"

namespace zuvo::hub::dictation::my_words {

// `words` must outlive the body; any other command name is answered "unavailable".
void run_words_command(MyWords& words, shell::CommandCall& call);

}  // namespace zuvo::hub::dictation::my_words
