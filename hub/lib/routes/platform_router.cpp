#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routers.h"

#include <array>

#include "hub/lib/blocking_command.h"
#include "hub/lib/command_answer.h"
#include "hub/lib/command_args.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/command/command_runtime.h"
#include "hub/platform/sign_in/sign_in.h"
#include "hub/platform/sign_in/signed_in_session.h"

namespace zuvo::hub {
namespace {

using enum CommandWay;

// Answers at once; the check, when one starts, runs and reports on its own.
void developer_retry(shell::App& app, shell::CommandCall& call) {
  platform::developer_check_retry(app);
  call.responder.resolve(nullptr);
}

void developer_check(shell::App&, shell::CommandCall& call) {
  call.responder.resolve(platform::developer_check_json(platform::developer_check_state()));
}

// The user's browser downloads the installer; the hub installs nothing itself.
void install_beta(shell::App& app, shell::CommandCall& call) {
  if (app.open_url(kBetaInstallerAddress)) {
    call.responder.resolve(nullptr);
  } else {
    answer_command(call.responder, std::unexpected(CommandError{"browser", "the browser could not be opened"}));
  }
}

CommandOutcome settings_answer(const platform::SettingsWriteResult& result) {
  if (!result) return std::unexpected(CommandError{result.error().kind, result.error().message});
  return platform::settings_view_json(platform::settings_view());
}

void settings_get(shell::App&, shell::CommandCall& call) {
  run_blocking_command([] { return CommandOutcome(platform::settings_view_json(platform::settings_view())); },
                       std::move(call.responder));
}

// The whole list is read and converted before anything is applied.
void settings_set(shell::App&, shell::CommandCall& call) {
  auto changes_json = read_command_arg<nlohmann::json>(call, "changes");
  if (!changes_json) {
    call.responder.reject(changes_json.error());
    return;
  }
  auto changes = setting_changes_from_json(*changes_json);
  if (!changes) {
    call.responder.reject(invalid_args_text(call.name, "changes", changes.error()));
    return;
  }
  run_blocking_command(
      [changes = std::move(*changes)]() -> CommandOutcome {
        auto values = collect_setting_values(changes);
        if (!values) return std::unexpected(values.error());
        return settings_answer(platform::settings_write_and_queue(false, *values));
      },
      std::move(call.responder));
}

void settings_retry(shell::App&, shell::CommandCall& call) {
  run_blocking_command([] { return settings_answer(platform::settings_write(false, {}, true)); },
                       std::move(call.responder));
}

CommandOutcome command_outcome(const base::Status& status) {
  if (status) return nullptr;
  return std::unexpected(CommandError{status.error().code, status.error().message});
}

// Sign-in steps wait on files and the network: they run on the blocking pool.
template <class Step>
void sign_in_job(shell::App& app, shell::CommandCall& call, Step step) {
  platform::post_blocking_job([app, responder = std::move(call.responder), step]() mutable {
    auto sign_in = platform::sign_in_context();
    if (!sign_in) {
      answer_command(responder, std::unexpected(CommandError{"not_signed_in", "sign-in is not set up"}));
      return;
    }
    answer_command(responder, step(app, *sign_in));
  });
}

void sign_in_state(shell::App&, shell::CommandCall& call) {
  platform::spawn_command_task(
      [responder = std::move(call.responder)]() mutable { responder.resolve(platform::sign_in_status()); });
}

void sign_in_start(shell::App& app, shell::CommandCall& call) {
  sign_in_job(app, call, [](shell::App& app, platform::SignIn& sign_in) {
    return command_outcome(sign_in.start_sign_in([&app](std::string_view url) { return app.open_url(url); }));
  });
}

void sign_in_cancel(shell::App& app, shell::CommandCall& call) {
  sign_in_job(app, call, [](shell::App&, platform::SignIn& sign_in) -> CommandOutcome {
    (void)sign_in.cancel_sign_in();
    return nullptr;
  });
}

void sign_out(shell::App& app, shell::CommandCall& call) {
  sign_in_job(app, call, [](shell::App&, platform::SignIn& sign_in) -> CommandOutcome {
    sign_in.sign_out();
    return nullptr;
  });
}

// The platform: 4 commands answered at once, 76 tasks. Not built yet:
// "platform_update_hold_draft" (no busy counters).
constexpr auto kPlatformCommands = std::to_array<CommandEntry>({
    {"platform_about", task},
    {"platform_account_details", task},
    {"platform_account_manage", task},
    {"platform_account_refresh", task},
    {"platform_analytics_page", task},
    {"platform_crash_reports_get", task},
    {"platform_crash_reports_set", task},
    {"platform_debug_account", task},
    {"platform_debug_fresh_credential", task},
    {"platform_debug_login_binding", task},
    {"platform_debug_panic", task},
    {"platform_debug_session", task},
    {"platform_debug_sync_installation", task},
    {"platform_debug_thread_panic", task},
    {"platform_developer_check", at_once, developer_check},
    {"platform_developer_clear", task},
    {"platform_developer_gate", task},
    {"platform_developer_group", task},
    {"platform_developer_page", task},
    {"platform_developer_reset_onboarding_and_restart", task},
    {"platform_developer_retry", at_once, developer_retry},
    {"platform_developer_switch_account", task},
    {"platform_home_first_run", task},
    {"platform_home_shortcuts", task},
    {"platform_home_view", task},
    {"platform_insights_save", task},
    {"platform_insights_view", task},
    {"platform_install_beta", at_once, install_beta},
    {"platform_journal_delete", task},
    {"platform_journal_entries", task},
    {"platform_journal_refresh", task},
    {"platform_journal_set", task},
    {"platform_journal_view", task},
    {"platform_journal_write_today", task},
    {"platform_leaderboard_check", task},
    {"platform_leaderboard_save", task},
    {"platform_leaderboard_view", task},
    {"platform_onboarding_close_replay", task},
    {"platform_onboarding_finish", task},
    {"platform_onboarding_microphone", task},
    {"platform_onboarding_move", task},
    {"platform_onboarding_notifications", task},
    {"platform_onboarding_replay", task},
    {"platform_onboarding_replay_offered", task},
    {"platform_onboarding_state", task},
    {"platform_referral_claim", task},
    {"platform_referral_refresh", task},
    {"platform_referral_view", task},
    {"platform_report_problem_close", task},
    {"platform_report_problem_open", task},
    {"platform_report_problem_send", task},
    {"platform_settings_get", task, settings_get},
    {"platform_settings_retry", task, settings_retry},
    {"platform_settings_search", task},
    {"platform_settings_set", task, settings_set},
    {"platform_sign_in_cancel", task, sign_in_cancel},
    {"platform_sign_in_start", task, sign_in_start},
    {"platform_sign_in_state", task, sign_in_state},
    {"platform_sign_out", task, sign_out},
    {"platform_sync_approval_act", task},
    {"platform_sync_confirm_act", task},
    {"platform_sync_confirm_sign_in", task},
    {"platform_sync_device_remove", task},
    {"platform_sync_devices", task},
    {"platform_sync_join_act", task},
    {"platform_sync_now", task},
    {"platform_sync_password_check", task},
    {"platform_sync_protection", task},
    {"platform_sync_recovery_buttons", task},
    {"platform_sync_recovery_show", task},
    {"platform_sync_setup", task},
    {"platform_sync_state", task},
    {"platform_update_check", task},
    {"platform_update_download", task},
    {"platform_update_hold_draft", at_once},
    {"platform_update_restart", task},
    {"platform_update_seen", task},
    {"platform_update_view", task},
    {"platform_usage_statistics_get", task},
    {"platform_usage_statistics_set", task},
});

static_assert(kPlatformCommands.size() == 80);
static_assert(names_strictly_ascending(kPlatformCommands));
static_assert(names_start_with(kPlatformCommands, "platform_"));

}  // namespace

CommandTable platform_command_table() { return kPlatformCommands; }

bool route_platform_command(shell::App& app, shell::CommandCall& call) {
  return route_by_table(kPlatformCommands, app, call);
}

}  // namespace zuvo::hub
