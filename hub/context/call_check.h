#pragma once
// The check the shell applies to every call from a page, before anything runs,
// and the texts a refused or unroutable call fails with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/context/permissions.h"

namespace zuvo::hub::context {

// The command through which a page collects what the native side sends it
// over a channel; it passes the gate from every window.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

// The shell's facts for telling where a page comes from.
struct OriginRules {
  // The shell serves the compiled-in front end at "http(s)://<protocol>.localhost".
  std::string protocol_name = "zuvo";
  // The configuration's front-end address, when it gives one (here none: a folder).
  std::optional<std::string> front_end_url;
  // Custom protocols the application registered ("zuvo-media").
  std::vector<std::string> custom_protocols;
};

// front_end: the protocol address or the front-end address serves the page;
// local: a page of a registered custom protocol under "<name>.localhost";
// remote otherwise (an unparsable address too).
CallOrigin classify_origin(std::string_view page_url, const OriginRules& rules);

struct IncomingCall {
  std::string_view command;  // as called: "plugin:window|close", "meetings_list"
  std::string_view invoke_key;
  std::string_view page_url;
  std::string_view window_label;
  std::string_view webview_label;
};

struct CallVerdict {
  enum class Kind { run, refuse, drop };
  Kind kind = Kind::refuse;
  std::vector<GrantEntry> entries;  // run: the entries that admitted the call (maybe none)
  std::string error;                // refuse: the text the page's call fails with
};

// The incoming-call check. A wrong invocation key drops the call unanswered
// (a line on stderr, without either key). Built-in commands run only when the
// grant table admits them; the hub's own commands run only from the compiled-in
// front end (the grant table still governs them when the application declares
// its own permissions). Thread-safe.
CallVerdict check_incoming_call(const PermissionAuthority& authority, const OriginRules& rules,
                                std::string_view expected_invoke_key, const IncomingCall& call);

// The check as the headless shell asks it (it has no invocation key): none
// when the call may run, else the text the page's call fails with.
std::optional<std::string> call_refusal(const PermissionAuthority& authority, const OriginRules& rules,
                                        std::string_view window_label, std::string_view page_url,
                                        std::string_view command);

// `plugin:<family>|<command>` split; command is empty without a `|`.
struct BuiltinName {
  std::string_view family;
  std::string_view command;
};
std::optional<BuiltinName> split_builtin_name(std::string_view name);

// "Command <name> not allowed by ACL": the gate refused the call (full name).
std::string not_allowed_text(std::string_view name);
// "plugin <family> not found": no registered family has that name.
std::string plugin_not_found_text(std::string_view family);
// "Command <command> not found": the bare command for a built-in one, the full name for an own one.
std::string command_not_found_text(std::string_view command);

}  // namespace zuvo::hub::context
