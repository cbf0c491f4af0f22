#include "hub/lib/hub_setup.h"

#include <mutex>

#include "base/log.h"
#include "hub/agent/agent_host.h"
#include "hub/dictation/dictation_start.h"
#include "hub/lib/hub_dictation.h"
#include "hub/lib/main_window.h"
#include "hub/meetings/meetings_start.h"
#include "hub/platform/app_handle_slot.h"
#include "hub/platform/platform_start.h"
#include "hub/platform/services/platform_services.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/remote/remote_start.h"
#include "hub/shell/login/start_at_login.h"

namespace zuvo::hub {
namespace {

struct AgentState {
  bool hands_free = false;
};

AgentState& agent_state() {
  static auto* state = [] {
    auto* s = new AgentState;
    const auto mode = platform::settings_read_value("askZuvoVoiceMode");
    s->hands_free = mode && mode->is_string() && mode->get<std::string>() == "handsfree";
    return s;
  }();
  return *state;
}

base::Status build_tray(shell::App& app) {
  return app.create_tray(shell::TrayIconConfig{
      .id = "zuvo",
      .tooltip = "Zuvo",
      .icon = std::nullopt,
      .menu = {},
      .menu_on_left_click = true,
      .on_menu_event = {},
      .on_icon_event = {},
  });
}

void log_login_move() {
  const auto moved = shell::login::login_move_result();
  if (!moved) return;
  auto log = base::log::for_module("zuvo_hub_lib::shell");
  if (!*moved) {
    log.warn("start at login was not moved from the retired separate copy: {}", moved->error().message);
  } else if (**moved) {
    log.info("start at login was moved from the retired separate copy to this one");
  }
}

}  // namespace

base::Status start_agent(shell::App& app) {
  (void)agent_state();
  agent::start_agent_host(app, agent::early_start_agent_voice(app));
  dictation::register_agent_settings_hooks({});
  return base::ok();
}

base::Status hub_setup(shell::App& app) {
  platform::set_app_handle(app);
  log_login_move();
  platform::watch_system_colors(app);
  if (app.window("main")) {
    fit_main_window(app, true);
    if (auto armed = arm_main_web_view_recovery(app); !armed) {
      report_main_web_view_recovered("none", armed.error().message);
    }
  }
  if (auto tray = build_tray(app); !tray) return tray;

  auto go_on = platform::platform_start(app);
  if (!go_on) return std::unexpected(go_on.error());

  if (*go_on) {
    start_hub_dictation(app);
    if (auto s = meetings::start_meetings(app); !s) return s;
    if (auto s = start_agent(app); !s) return s;
    if (auto s = remote::start_remote(app); !s) return s;
    window_start(app);
    base::log::for_module("zuvo_hub_lib").info("Zuvo {} started", app.info().version);
    return base::ok();
  }

  // A developer-channel build without developer access: only the main window.
  if (app.window("main")) {
    if (auto s = app.set_window_flag("main", shell::WindowFlag::decorations, true); !s) return s;
  }
  show_main_window(app, "developer_sign_in");
  return base::ok();
}

}  // namespace zuvo::hub
