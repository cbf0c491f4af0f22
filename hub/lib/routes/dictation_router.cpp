#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routers.h"

#include <array>

#include "hub/dictation/app_rules/app_rule_commands.h"
#include "hub/dictation/app_rules/app_rules_service.h"
#include "hub/dictation/history/history_commands.h"
#include "hub/dictation/my_words/words_commands.h"

namespace zuvo::hub {
namespace {

using enum CommandWay;

// Before dictation start-up has set the rules up, the rule commands are not available.
void app_rule_command(shell::App&, shell::CommandCall& call) {
  auto* rules = dictation::app_rules::app_rules_service();
  if (!rules) return answer_unavailable(call);
  dictation::app_rules::run_app_rule_command(*rules, call);
}

// Before dictation start-up has started my words, the my-words commands are not available.
void words_command(shell::App&, shell::CommandCall& call) {
  auto* words = dictation::my_words::my_words_service();
  if (!words) return answer_unavailable(call);
  dictation::my_words::run_words_command(*words, call);
}

// Dictation: 1 command answered at once, 20 argument-less tasks and 58 tasks.
constexpr auto kDictationCommands = std::to_array<CommandEntry>({
    {"dictation_app_icon", task},
    {"dictation_app_rules_delete", task, app_rule_command},
    {"dictation_app_rules_save", task, app_rule_command},
    {"dictation_app_rules_view", argless_task, app_rule_command},
    {"dictation_app_style_remove", task, app_rule_command},
    {"dictation_app_tone", task, app_rule_command},
    {"dictation_history_commit_deletes", argless_task, dictation::history::history_commit_deletes_command},
    {"dictation_history_compare", task},
    {"dictation_history_comparisons", task, dictation::history::history_comparisons_command},
    {"dictation_history_copy", task, dictation::history::history_copy_command},
    {"dictation_history_delete", task, dictation::history::history_delete_command},
    {"dictation_history_edit", task, dictation::history::history_edit_command},
    {"dictation_history_export_all", task},
    {"dictation_history_favorite", task, dictation::history::history_favorite_command},
    {"dictation_history_fix_offered", task},
    {"dictation_history_fix_word", task},
    {"dictation_history_page", task, dictation::history::history_page_command},
    {"dictation_history_recent", task, dictation::history::history_recent_command},
    {"dictation_history_recording_audio", task},
    {"dictation_history_retry", task},
    {"dictation_history_save_recording", task},
    {"dictation_history_undo_delete", argless_task, dictation::history::history_undo_delete_command},
    {"dictation_home_has_dictations", argless_task},
    {"dictation_home_week", argless_task},
    {"dictation_kept_copy", task},
    {"dictation_kept_dismiss", task},
    {"dictation_kept_home", argless_task},
    {"dictation_learn_card_add", task},
    {"dictation_learn_card_cancel", task},
    {"dictation_learn_card_undo", task},
    {"dictation_local_offered", at_once, answer_true},
    {"dictation_mic_device", task},
    {"dictation_mic_test_close", argless_task},
    {"dictation_mic_test_play", argless_task},
    {"dictation_mic_test_start", task},
    {"dictation_mic_test_stop", argless_task},
    {"dictation_microphone_access_off", task},
    {"dictation_models", argless_task},
    {"dictation_models_cancel", argless_task},
    {"dictation_models_developer", argless_task},
    {"dictation_models_developer_download", task},
    {"dictation_models_developer_remove", task},
    {"dictation_models_download", argless_task},
    {"dictation_models_remove", argless_task},
    {"dictation_models_runs_on", task},
    {"dictation_notifications_open", task},
    {"dictation_notifications_setting", task},
    {"dictation_offline_beat", argless_task},
    {"dictation_open_microphone_settings", task},
    {"dictation_pet_cancel", argless_task},
    {"dictation_pet_card_pointer", task},
    {"dictation_pet_drag", task},
    {"dictation_pet_view", task},
    {"dictation_pill_cancel", argless_task},
    {"dictation_pill_open", task},
    {"dictation_pill_painted", task},
    {"dictation_pill_state", argless_task},
    {"dictation_pill_stop", argless_task},
    {"dictation_powers", task},
    {"dictation_powers_set", task},
    {"dictation_quick_insert_close", task},
    {"dictation_quick_insert_copy", task},
    {"dictation_quick_insert_search", task},
    {"dictation_settings_change", task},
    {"dictation_settings_view", argless_task},
    {"dictation_shortcut_change", task},
    {"dictation_shortcut_page_key", task},
    {"dictation_shortcut_preview", task},
    {"dictation_shortcut_record", task},
    {"dictation_shortcut_record_stop", task},
    {"dictation_style_delete", task},
    {"dictation_style_save", task},
    {"dictation_style_use_next", task},
    {"dictation_words_allow", task},
    {"dictation_words_change", task, words_command},
    {"dictation_words_export", task},
    {"dictation_words_import", task},
    {"dictation_words_learned", task},
    {"dictation_words_view", task, words_command},
});

static_assert(kDictationCommands.size() == 79);
static_assert(names_strictly_ascending(kDictationCommands));
static_assert(names_start_with(kDictationCommands, "dictation_"));

}  // namespace

CommandTable dictation_command_table() { return kDictationCommands; }

bool route_dictation_command(shell::App& app, shell::CommandCall& call) {
  return route_by_table(kDictationCommands, app, call);
}

}  // namespace zuvo::hub
