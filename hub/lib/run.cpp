#include "hub/lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "hub/context/app_identity.h"
#include "hub/lib/process_entry.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/exit_signals.h"
#include "os/files/known_folders.h"

namespace zuvo::hub {
namespace {

[[noreturn]] void stop_process(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The shell keeps the application's log under the local data folder, apart
// from the data folder that holds the stage log.
base::Result<std::filesystem::path> app_log_folder() {
  auto known = os::known_folders_from_environment();
  if (!known) return std::unexpected(known.error());
  auto folder = os::app_data_folder(known->local_app_data, context::kAppIdentifier);
  if (!folder) return std::unexpected(folder.error());
  return *folder / "logs";
}

shell::Plugin log_plugin() {
  return shell::Plugin{
      .name = "log",
      .init_scripts = {},
      .setup = [](shell::App&) -> base::Status {
        auto folder = app_log_folder();
        if (!folder) return std::unexpected(folder.error());
        return base::log::init_hub_log(*folder);
      },
      .on_command = {},
  };
}

}  // namespace

void run() {
  const auto args = process_arguments();
  shell::AppConfig config{
      .info = {.identifier = std::string(context::kAppIdentifier),
               .product_name = std::string(context::kProductName),
               .version = std::string(context::kAppVersion)},
      .windows = {},
  };

  shell::AppBuilder builder(std::move(config));
  builder.single_instance(std::vector<std::string>(args.begin(), args.end()),
                          [](shell::App&, std::vector<std::string>, std::string) {})
      .plugin(log_plugin())
      .setup([](shell::App&) -> base::Status {
        base::log::for_module("zuvo_hub_lib::platform").info("Hub starting");
        return base::ok();
      });

  auto app = builder.build();
  if (!app) {
    if (app.error().code == "forwarded") std::exit(0);
    stop_process("the app could not start: " + app.error().message);
  }

  // Ctrl-C and SIGTERM take the same road as a quit from inside the hub.
  auto signals = shell::ExitOnSignals::install(*app);
  if (!signals) stop_process("the app could not start: " + signals.error().message);

  const int code = app->run([](shell::App&, shell::RunEvent& event) {
    if (event.kind == shell::RunEventKind::exit) {
      base::log::for_module("zuvo_hub_lib::shell").info("Hub exiting");
      base::log::shutdown();
    }
  });
  std::exit(code);
}

}  // namespace zuvo::hub
