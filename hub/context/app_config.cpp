#include "hub/context/app_config.h"

#include <boost/url/parse.hpp>

#include "hub/context/app_identity.h"
#include "hub/context/content_security_policy.h"

namespace zuvo::hub::context {
namespace {

constexpr std::string_view kDevelopmentUrl = "http://localhost:1420/";

}  // namespace

shell::WindowConfig main_window_config() {
  shell::WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = std::string(kProductName);
  w.width = 1180;
  w.height = 760;
  w.min_width = 760;
  w.min_height = 520;
  w.transparent = true;
  w.visible = false;  // start-up shows it when it decides to
  w.decorations = false;
  w.window_effect = "mica";
  return w;
}

base::Result<AppConfiguration> build_app_configuration() {
  if (auto parsed = boost::urls::parse_absolute_uri(kDevelopmentUrl); !parsed) {
    return base::fail("invalid_url", "the development address does not parse: " +
                                         parsed.error().message());
  }
  AppConfiguration config{
      .identifier = std::string(kAppIdentifier),
      .product_name = std::string(kProductName),
      .version = std::string(kAppVersion),
      .windows = {main_window_config()},
      .front_end_dist = "../dist",
      .development_url = std::string(kDevelopmentUrl),
      .global_shell_api = false,
      .security = {},
      .bundle = {.icons = {"icons/icon.ico"},
                 .external_programs = {"target/release-build/zuvo-mcp"}},
      .plugin_settings = {},
  };
  config.security.csp = std::string(kContentSecurityPolicy);
  config.security.dev_csp = std::string(kContentSecurityPolicy);
  return config;
}

shell::AppConfig to_shell_config(const AppConfiguration& config) {
  return shell::AppConfig{
      .info = {.identifier = config.identifier,
               .product_name = config.product_name,
               .version = config.version},
      .windows = config.windows,
  };
}

}  // namespace zuvo::hub::context
