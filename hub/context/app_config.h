#pragma once
// The hub's built-in application configuration: identity, the main window,
// the front end, the shell's application-wide switches and packaging facts.
// Built once from literals; read only afterwards.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "hub/shell/app_builder.h"
#include "hub/shell/window_config.h"

namespace zuvo::hub::context {

struct SecurityConfig {
  // The policy of the built pages and of development; the page script hashes
  // join its script-src when a page is served (content_security_policy.h).
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
  bool freeze_prototype = false;
  bool asset_protocol = false;
  std::vector<std::string> asset_protocol_scope;
  std::vector<std::string> capabilities;
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::vector<std::string> external_programs;
};

struct AppConfiguration {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::vector<shell::WindowConfig> windows;
  std::string front_end_dist;     // folder relative to the configuration's own folder
  std::string development_url;    // checked to parse as an address
  bool global_shell_api = false;  // the shell's script interface as a page global
  SecurityConfig security;
  BundleConfig bundle;
  std::map<std::string, std::string> plugin_settings;  // family → JSON text; none here
};

// The main window's record: 1180 by 760, at least 760 by 520, hidden, no
// system frame, transparent with the Mica backdrop.
shell::WindowConfig main_window_config();

// Fails "invalid_url" when the development address does not parse.
base::Result<AppConfiguration> build_app_configuration();

// What the shell's builder takes from the configuration.
shell::AppConfig to_shell_config(const AppConfiguration& config);

}  // namespace zuvo::hub::context
