#pragma once
// Test support: the account store's lanes over entities in memory.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/app_rules/account_lanes.h"

namespace zuvo::hub::dictation::app_rules {

// The account store's lanes over entities in memory: projections, and mutate_batch applied as the
// store would (create, update with value/inherit, delete as a tombstone). Like the store it refuses
// a mutation for another collection, under another epoch, or of a generation it does not hold.
// Thread-safe for lane_request; tests change the members only while no worker runs.
class MemoryLanes final : public AccountLanes {
 public:
  std::expected<nlohmann::json, CommandError> lane_request(std::string_view lane,
                                                           const nlohmann::json& command) override {
    std::lock_guard lock(mutex);
    requests.push_back(command);
    if (failing == lane) return std::unexpected(CommandError{"storage", "the account store is locked"});
    auto& store = stores[std::string(lane)];
    if (command["command"] == "project") {
      nlohmann::json entities = nlohmann::json::array();
      for (const auto& [id, e] : store) entities.push_back(e);
      return nlohmann::json{{"collection_epoch", "5"}, {"entities", entities}};
    }
    for (const auto& edit : command["edits"]) {
      const auto& m = edit["mutation"];
      const std::string id = m["entity"];
      if (m["collection"] != lane || edit["collection_epoch"] != "5") {
        return std::unexpected(CommandError{"invalid_request", "wrong collection or epoch"});
      }
      const bool known = store.contains(id);
      if (m["kind"] == "create" ? known : (!known || store[id]["generation"] != m["generation"])) {
        return std::unexpected(CommandError{"conflict", "the entity changed"});
      }
      nlohmann::json& e = store[id];
      if (m["kind"] == "create") {
        e = {{"entity", id}, {"generation", "1"}, {"tombstone", false}, {"fields", nlohmann::json::object()}};
      } else {
        e["generation"] = std::to_string(std::stoull(e["generation"].get<std::string>()) + 1);
      }
      if (m["kind"] == "delete") e["tombstone"] = true;
      for (const auto& change : m["fields"]) {
        if (change["value"]["state"] == "inherit") e["fields"].erase(change["id"].get<std::string>());
        else e["fields"][change["id"].get<std::string>()] = change["value"];
      }
    }
    return nlohmann::json::object();
  }
  bool account_store_open() override { return open; }

  std::map<std::string, std::map<std::string, nlohmann::json>> stores;
  std::vector<nlohmann::json> requests;
  std::string failing;
  bool open = true;
  std::mutex mutex;
};

}  // namespace zuvo::hub::dictation::app_rules
