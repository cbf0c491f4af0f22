#pragma once
// The page-error plugin "zuvo-page-errors": one init script, injected into
// every window before the page's scripts, that hands uncaught errors,
// unhandled rejections and failed script and style-sheet loads to the hub
// through "shell_page_error". The script only passes facts on (cut to size);
// cleaning, counting and logging are the hub's. It has no commands of its own.

#include <string>
#include <string_view>

#include "hub/shell/app_builder.h"

namespace zuvo::hub::shell::diagnostics {

inline constexpr std::string_view kPageErrorsPluginName = "zuvo-page-errors";
// The page-side command bridge the script calls: window.<name>.invoke(command, args).
inline constexpr std::string_view kPageBridgeGlobal = "__ZUVO_SHELL__";

const std::string& page_errors_init_script();
Plugin page_errors_plugin();

}  // namespace zuvo::hub::shell::diagnostics
