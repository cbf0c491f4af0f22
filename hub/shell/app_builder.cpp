#include "hub/shell/app_builder.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "hub/shell/app_state.h"

namespace zuvo::hub::shell {

struct AppBuilder::Parts {
  AppConfig config;
  detail::Hooks hooks;
  std::vector<std::string> init_scripts;
  bool single_instance = false;
  std::vector<std::string> argv;
  std::optional<base::Error> error;  // the first misuse, reported by build()
};

AppBuilder::AppBuilder(AppConfig config) : parts_(std::make_unique<Parts>()) {
  parts_->config = std::move(config);
}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::single_instance(std::vector<std::string> argv, SecondLaunchHandler handler) {
  parts_->single_instance = true;
  parts_->argv = std::move(argv);
  parts_->hooks.second_launch = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  for (const Plugin& p : parts_->hooks.plugins) {
    if (p.name == plugin.name && !parts_->error) {
      parts_->error = base::Error{"duplicate_plugin", fmt::format("plugin '{}' registered twice", plugin.name)};
    }
  }
  for (const std::string& script : plugin.init_scripts) parts_->init_scripts.push_back(script);
  parts_->hooks.plugins.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::uri_scheme(std::string scheme, UriSchemeHandler handler) {
  if (parts_->hooks.schemes.contains(scheme) && !parts_->error) {
    parts_->error = base::Error{"duplicate_scheme", fmt::format("scheme '{}' registered twice", scheme)};
  }
  parts_->hooks.schemes[std::move(scheme)] = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::init_script(std::string script) {
  parts_->init_scripts.push_back(std::move(script));
  return *this;
}

AppBuilder& AppBuilder::on_page_load(std::function<void(App&, const PageLoad&)> hook) {
  parts_->hooks.page_load = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::setup(std::function<base::Status(App&)> step) {
  parts_->hooks.setup = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  parts_->hooks.command_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::command_permission(CommandPermission permission) {
  parts_->hooks.permission = std::move(permission);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(std::function<void(App&, WindowEvent&)> listener) {
  parts_->hooks.window_event = std::move(listener);
  return *this;
}

base::Result<App> AppBuilder::build() {
  if (!parts_) return base::fail("invalid_builder", "the builder was already used");
  std::unique_ptr<Parts> parts = std::move(parts_);
  if (parts->error) return std::unexpected(*parts->error);

  auto state = std::make_shared<detail::AppState>();
  state->info = std::move(parts->config.info);
  state->screen = parts->config.screen;
  state->url_opener = std::move(parts->config.url_opener);
  state->init_scripts = std::move(parts->init_scripts);
  state->hooks = std::move(parts->hooks);

  if (parts->single_instance) {
    if (state->info.identifier.empty()) {
      return base::fail("invalid_config", "single instance needs the application identifier");
    }
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    const SecondLaunch self{std::move(parts->argv), ec ? std::string() : cwd.string()};
    // Runs on the listener's thread. The job runs only inside this state's own
    // loop, so the raw pointer it holds is alive whenever it runs.
    auto deliver = [queue = state->queue, st = state.get()](SecondLaunch launch) {
      return queue->push([st, launch = std::move(launch)]() mutable {
        if (!st->hooks.second_launch) return;
        App app = st->handle();
        st->hooks.second_launch(app, std::move(launch.argv), std::move(launch.cwd));
      });
    };
    auto claimed = claim_single_instance(state->info.identifier, self, std::move(deliver));
    if (!claimed) return std::unexpected(claimed.error());
    if (*claimed == nullptr) {
      return base::fail("forwarded", "handed the launch to the running instance");
    }
    state->single_instance = std::move(*claimed);
  }

  App app(state);
  for (WindowConfig& window : parts->config.windows) {
    if (!window.create) continue;
    if (auto made = app.create_window(std::move(window)); !made) return std::unexpected(made.error());
  }
  return app;
}

}  // namespace zuvo::hub::shell
