#pragma once
// Assembles an App: plugins, custom protocols, init scripts, hooks, the
// command handler, the window-event listener and the single-instance claim,
// then build(). Use from one thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "hub/shell/app.h"
#include "hub/shell/command.h"
#include "hub/shell/uri_scheme.h"
#include "hub/shell/window.h"
#include "os/process/url_opener.h"

namespace zuvo::hub::shell {

struct AppConfig {
  AppInfo info;
  std::vector<WindowConfig> windows;  // those with `create` on are made at build
  Size screen{1920, 1080};            // the screen windows are centred on
  // Opens addresses in the user's browser; none: App::open_url answers "unavailable".
  std::shared_ptr<os::UrlOpener> url_opener{};
};

// Handles the calls "plugin:<name>|<command>"; returns false for a command it does not know.
using PluginCommandHandler = std::function<bool(App&, CommandCall&)>;

struct Plugin {
  std::string name;
  std::vector<std::string> init_scripts;
  std::function<base::Status(App&)> setup;  // runs when the loop starts, before the setup step
  PluginCommandHandler on_command;
};

// Takes the call when it returns true (it answers it now or later); false
// leaves the call unanswered and the page gets "Command <name> not found".
using CommandHandler = std::function<bool(App&, CommandCall&)>;
// Where a call comes from, as the permission check sees it.
struct CallSource {
  std::string command;       // as called: "meetings_list", "plugin:window|close"
  std::string window_label;
  std::string page_url;      // the address of the page in that window
};
// None lets the call through; a text refuses it, and the page's call fails with that text.
using CommandPermission = std::function<std::optional<std::string>(const CallSource&)>;
using SecondLaunchHandler =
    std::function<void(App&, std::vector<std::string> argv, std::string cwd)>;

class AppBuilder {
 public:
  explicit AppBuilder(AppConfig config);
  ~AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;

  // One instance per user: at build, a later launch hands `argv` and its
  // working folder to the running instance, whose `handler` gets them on the
  // main thread, and build() fails "forwarded" (end the process with 0).
  AppBuilder& single_instance(std::vector<std::string> argv, SecondLaunchHandler handler);
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& uri_scheme(std::string scheme, UriSchemeHandler handler);
  AppBuilder& init_script(std::string script);
  AppBuilder& on_page_load(std::function<void(App&, const PageLoad&)> hook);
  AppBuilder& setup(std::function<base::Status(App&)> step);
  AppBuilder& command_handler(CommandHandler handler);
  AppBuilder& command_permission(CommandPermission permission);
  AppBuilder& on_window_event(std::function<void(App&, WindowEvent&)> listener);

  // Errors: "forwarded" (another instance runs and got our arguments), the
  // single-instance channel's errors, "duplicate_plugin", "duplicate_scheme",
  // and window errors of the configured windows.
  base::Result<App> build();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zuvo::hub::shell
