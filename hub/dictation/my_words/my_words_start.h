#pragma once
// Starting my words in the hub: the service over the account store as this build has it (never
// open), the signed-in session, the event "dictation://words", and a wake on "platform://sign-in".

#include "base/error.h"
#include "hub/shell/app.h"

namespace zuvo::hub::dictation::my_words {

inline constexpr std::string_view kWordsEvent = "dictation://words";

// Called once by the dictation start-up; a second call keeps the first service.
base::Status start_my_words(shell::App& app);

}  // namespace zuvo::hub::dictation::my_words
