#pragma once
// The command wrappers of the per-app rule commands: read the arguments by key, run the body on
// the blocking pool and answer with the rules view or the CommandError.

#include "hub/dictation/app_rules/app_rules.h"
#include "hub/shell/command.h"

namespace zuvo::hub::dictation::app_rules {

// Answers the call: an argument that cannot be read is refused at once with the shell's text;
// otherwise the body runs on the blocking pool against `rules` (which must outlive it).
// Names: "dictation_app_rules_view", "dictation_app_rules_save", "dictation_app_rules_delete",
// "dictation_app_tone", "dictation_app_style_remove"; any other is answered "unavailable".
void run_app_rule_command(AppRules& rules, shell::CommandCall& call);

}  // namespace zuvo::hub::dictation::app_rules
