#include "hub/lib/command_routing.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub {

nlohmann::json CommandError::to_json() const {
  return nlohmann::json{{"code", kind}, {"message", message}};
}

}  // namespace zuvo::hub
