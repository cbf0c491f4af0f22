#pragma once
// What per-app rules use of the account store: a lane command answered with a JSON value or the
// lane's own error, and whether the store is open. Implementations are thread-safe.

#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hub/lib/command_routing.h"

namespace zuvo::hub::dictation::app_rules {

class AccountLanes {
 public:
  virtual ~AccountLanes() = default;
  virtual std::expected<nlohmann::json, CommandError> lane_request(std::string_view lane,
                                                                   const nlohmann::json& command) = 0;
  virtual bool account_store_open() = 0;
};

}  // namespace zuvo::hub::dictation::app_rules
