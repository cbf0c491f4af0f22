#pragma once
// The front-end history commands that History answers through its request channel:
// `dictation_history_copy` (the row's text, or null), `dictation_history_edit` (null, or the
// refusal), `dictation_history_page` (the page), `dictation_history_recent` (the newest rows, at
// most 50), `dictation_history_delete` (how many rows wait behind Undo),
// `dictation_history_undo_delete` (whether a waiting delete was undone),
// `dictation_history_commit_deletes` (null, sent without waiting), `dictation_history_favorite`
// (the new star) and `dictation_history_comparisons` (the row's comparisons). The arguments are
// read at once; the wait for History runs on the blocking pool.

#include <cstdint>

#include "hub/shell/app.h"
#include "hub/shell/command.h"

namespace zuvo::hub::dictation::history {

void history_copy_command(shell::App& app, shell::CommandCall& call);
void history_edit_command(shell::App& app, shell::CommandCall& call);
void history_page_command(shell::App& app, shell::CommandCall& call);
void history_recent_command(shell::App& app, shell::CommandCall& call);
void history_delete_command(shell::App& app, shell::CommandCall& call);
void history_undo_delete_command(shell::App& app, shell::CommandCall& call);
void history_commit_deletes_command(shell::App& app, shell::CommandCall& call);
void history_favorite_command(shell::App& app, shell::CommandCall& call);
void history_comparisons_command(shell::App& app, shell::CommandCall& call);

inline constexpr std::uint64_t kRecentLimitCap = 50;

}  // namespace zuvo::hub::dictation::history
