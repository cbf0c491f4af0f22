#include "hub/lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/log.h"
#include "hub/context/app_config.h"
#include "hub/context/app_identity.h"
#include "hub/context/call_check.h"
#include "hub/lib/app_context.h"
#include "hub/lib/command_dispatch.h"
#include "hub/lib/hub_dictation.h"
#include "hub/lib/hub_setup.h"
#include "hub/lib/main_window.h"
#include "hub/lib/process_entry.h"
#include "hub/platform/services/platform_services.h"
#include "hub/platform/settings/settings_store.h"
#include "hub/platform/sign_in/callback_scheme.h"
#include "hub/platform/sign_in/sign_in.h"
#include "hub/platform/stage_log/stage_breadcrumb.h"
#include "hub/platform/stage_log/stage_log.h"
#include "hub/platform/build_channel.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/diagnostics/page_errors.h"
#include "hub/shell/login/start_at_login.h"
#include "hub/shell/exit_signals.h"
#include "os/files/known_folders.h"
#include "os/process/process_facts.h"
#include "os/process/url_opener.h"
#include "os/registry/registry.h"

namespace zuvo::hub {
namespace {

[[noreturn]] void stop_process(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The shell keeps the application's log under the local data folder, apart
// from the data folder that holds the stage log.
base::Result<std::filesystem::path> app_log_folder(const std::string& identifier) {
  auto known = os::known_folders_from_environment();
  if (!known) return std::unexpected(known.error());
  auto folder = os::app_data_folder(known->local_app_data, identifier);
  if (!folder) return std::unexpected(folder.error());
  return *folder / "logs";
}

shell::Plugin log_plugin(std::string identifier) {
  return shell::Plugin{
      .name = "log",
      .init_scripts = {},
      .setup = [identifier = std::move(identifier)](shell::App&) -> base::Status {
        auto folder = app_log_folder(identifier);
        if (!folder) return std::unexpected(folder.error());
        return base::log::init_hub_log(*folder);
      },
      .on_command = {},
  };
}

// A later launch: the main window's second start, then the sign-in callback.
void on_second_launch(shell::App& app, std::vector<std::string> args, std::string /*cwd*/) {
  second_start(app, args);
  platform::handle_sign_in_callback_arguments(app, args);
}

void on_page_load(shell::App& app, const shell::PageLoad& load) {
  // Nothing the previous page opened outlives it.
  if (load.event == shell::PageLoadEvent::started) app.clear_resources(load.label);
  if (load.label == "main") {
    platform::stage_breadcrumb(
        "page load", platform::diagnostic_page_address(load.event == shell::PageLoadEvent::finished, load.url));
  }
}

void on_run_event(shell::App&, shell::RunEvent& event) {
  if (event.kind == shell::RunEventKind::exit) {
    base::log::for_module("zuvo_hub_lib::shell").info("Hub exiting");
    // Its threads read the settings: they stop before the store closes.
    stop_hub_dictation();
    platform::settings_close();
    base::log::shutdown();
    platform::stage_log_flush(std::chrono::milliseconds(200));
  }
}

// Developer-channel builds take over a login entry that the retired separate
// copy left behind; the setup step logs the outcome.
void move_start_at_login(const shell::AppInfo& info) {
  auto known = os::known_folders_from_environment();
  if (!known) {
    shell::login::set_login_move_result(std::unexpected(known.error()));
    return;
  }
  auto file = os::user_registry_file(*known, info.identifier);
  if (!file) {
    shell::login::set_login_move_result(std::unexpected(file.error()));
    return;
  }
  auto hive = os::make_file_registry(*file);
  shell::login::set_login_move_result(
      shell::login::move_start_at_login_from_retired_copy(*hive, info.product_name, os::own_executable_path()));
}

}  // namespace

void run() {
  auto routes = build_command_prefix_table();
  // The shell owns the context for the rest of the process; the permission
  // check keeps the authority it needs.
  auto app_context = std::make_shared<context::AppContext>(build_app_context());
  shell::AppConfig config = context::to_shell_config(app_context->config);
  config.url_opener = os::make_system_url_opener();
  const std::string identifier = config.info.identifier;
  if (platform::build_channel() == "developer") move_start_at_login(config.info);

  const auto args = process_arguments();
  // Sign-in looks for a callback address among the first launch's own arguments.
  platform::set_program_arguments(std::vector<std::string>(args.begin(), args.end()));
  shell::AppBuilder builder(std::move(config));
  builder.command_permission([app_context](const shell::CallSource& source) {
    return context::call_refusal(app_context->authority, context::OriginRules{}, source.window_label,
                                 source.page_url, source.command);
  });
  builder.single_instance(std::vector<std::string>(args.begin(), args.end()), on_second_launch)
      .plugin(log_plugin(identifier))
      .uri_scheme("zuvo-media", platform::serve_media_protocol)
      .plugin(platform::display_language_plugin("en", os::user_locale(os::process_environment())))
      .plugin(shell::diagnostics::page_errors_plugin())
      .on_page_load(on_page_load)
      .plugin(platform::developer_build_plugin())
      .setup(hub_setup)
      .command_handler([routes = std::move(routes)](shell::App& app, shell::CommandCall& call) {
        return dispatch_command_by_prefix(app, routes, call);
      })
      .on_window_event([](shell::App& app, shell::WindowEvent& event) { platform::on_window_event(app, event); });

  auto app = builder.build();
  if (!app) {
    if (app.error().code == "forwarded") std::exit(0);
    stop_process("the app could not start: " + app.error().message);
  }

  // Ctrl-C and SIGTERM take the same road as a quit from inside the hub.
  auto signals = shell::ExitOnSignals::install(*app);
  if (!signals) stop_process("the app could not start: " + signals.error().message);

  std::exit(app->run(on_run_event));
}

}  // namespace zuvo::hub
