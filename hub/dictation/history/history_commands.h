#pragma once
// The front-end history commands that History answers through its request channel:
// `dictation_history_copy` (the row's text, or null) and `dictation_history_edit` (null, or the
// refusal). The arguments are read at once; the wait for History runs on the blocking pool.

#include "hub/shell/app.h"
#include "hub/shell/command.h"

namespace zuvo::hub::dictation::history {

void history_copy_command(shell::App& app, shell::CommandCall& call);
void history_edit_command(shell::App& app, shell::CommandCall& call);

}  // namespace zuvo::hub::dictation::history
