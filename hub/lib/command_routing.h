#pragma once
// How a front-end command call finds its code: the prefix table sends each call
// to the router of its area; a router answers the names it knows.

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/shell/app.h"
#include "hub/shell/command.h"

namespace zuvo::hub {

// The error answer of the hub's own commands. On the wire it is the object
// {"code": kind, "message": message}, "code" first.
struct CommandError {
  std::string kind;     // snake_case: "invalid_request", "unavailable", "panic", ...
  std::string message;  // a sentence for people

  nlohmann::json to_json() const;  // sorted keys keep "code" before "message"
};

// Takes the call and answers it now or later (true), or leaves it unanswered
// because it does not know the name (false).
using CommandRouter = std::function<bool(shell::App&, shell::CommandCall&)>;

struct CommandPrefixRoute {
  std::string prefix;
  CommandRouter router;
};

}  // namespace zuvo::hub
