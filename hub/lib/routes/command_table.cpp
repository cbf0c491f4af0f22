#include "hub/lib/routes/command_table.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "hub/lib/command_routing.h"

namespace zuvo::hub {

const CommandEntry* find_command(CommandTable table, std::string_view name) {
  const auto it = std::ranges::lower_bound(table, name, {}, &CommandEntry::name);
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

void answer_unavailable(shell::CommandCall& call) {
  const CommandError error{"unavailable", fmt::format("the command {} is not available in this version", call.name)};
  call.responder.reject(error.to_json());
}

void answer_true(shell::App&, shell::CommandCall& call) { call.responder.resolve(true); }

bool route_by_table(CommandTable table, shell::App& app, shell::CommandCall& call) {
  const CommandEntry* entry = find_command(table, call.name);
  if (entry == nullptr) return false;
  if (entry->way == CommandWay::argless_task) call.args = nlohmann::json::object();
  if (entry->body == nullptr) {
    answer_unavailable(call);
  } else {
    entry->body(app, call);
  }
  return true;
}

}  // namespace zuvo::hub
