#include "hub/platform/platform_start.h"

#include <mutex>

#include "base/log.h"
#include "base/named_thread.h"
#include "hub/dictation/developer_stage_timeline.h"
#include "hub/dictation/dictation_start.h"
#include "hub/platform/appearance/appearance.h"
#include "hub/platform/build_channel.h"
#include "hub/platform/services/platform_services.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/sign_in/account_resets.h"
#include "hub/platform/sign_in/sign_in.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/files/known_folders.h"

namespace zuvo::hub::platform {

base::Result<bool> platform_start(shell::App& app) {
  auto known = os::known_folders_from_environment();
  if (!known) return std::unexpected(known.error());
  auto data_folder = os::app_data_folder(known->roaming_app_data, app.info().identifier);
  if (!data_folder) return std::unexpected(data_folder.error());

  if (auto opened = stage_log_open(*data_folder); !opened) {
    base::log::for_module("zuvo_hub_lib::platform")
        .warn("the stage log could not be opened: {}", opened.error().message);
  }
  stage_log_write("Hub starting", "version=" + app.info().version);

  if (auto settings = settings_open(app); !settings) return std::unexpected(settings.error());
  account_resets().add(AccountReset::settings_on_sign_out, settings_on_sign_out);
  start_appearance(app);
  if (auto crash = start_crash_reports(app); !crash) return std::unexpected(crash.error());
  if (auto identity = dictation::load_hub_identity(app); !identity) return std::unexpected(identity.error());
  dictation::start_cloud_services();
  start_sign_in(app);

  if (is_developer_channel_build()) {
    const auto access = startup_developer_access(app);
    developer_check_retry(app);
    if (!access) return false;
    stage_log_set_developer_sink(dictation::record_developer_stage);
  }

  start_network_watch();
  open_session_store(app);
  start_sync_ui(app);
  start_leaderboard(app);
  start_account_sync(app);
  start_account(app);
  launch_onboarding(app);
  start_support_outbox(app);
  start_analytics(app);
  start_attribution(app);
  start_update_check(app);
  return true;
}

void start_network_watch() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto thread = base::NamedThread::spawn("zuvo-network-watch", network_watch_loop);
    if (!thread) {
      stage_log_write("network", "watcher=not_started");
      return;
    }
    // Runs for the life of the process.
    static auto* kept = new base::NamedThread(std::move(*thread));
    (void)kept;
  });
}

}  // namespace zuvo::hub::platform
