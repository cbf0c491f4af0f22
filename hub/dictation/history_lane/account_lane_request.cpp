#include "hub/dictation/history_lane/account_lane_request.h"

#include <optional>
#include <string>
#include <utility>

namespace zuvo::hub::dictation::history_lane {

namespace {

std::optional<LaneTarget> pick_target(AccountStoreLookup lookup, std::string_view account_id, LaneStoreMode mode) {
  if (auto* open = std::get_if<OpenStoreHandle>(&lookup)) {
    if (*open == nullptr || (*open)->account_id != account_id) return std::nullopt;
    if (mode != LaneStoreMode::fresh_connection) return LaneTarget{std::move(*open)};
    // The shared connection is busy with account sync's own work; the copy lets the request open
    // its own and the handle goes back at once.
    AccountContext context{(*open)->account_id, (*open)->paths};
    open->reset();
    return LaneTarget{std::move(context)};
  }
  if (auto* context = std::get_if<AccountContext>(&lookup)) {
    if (mode == LaneStoreMode::open_store_only || context->account_id != account_id) return std::nullopt;
    return LaneTarget{std::move(*context)};
  }
  return std::nullopt;
}

}  // namespace

base::Result<nlohmann::json> account_lane_request(AccountStoreAccess& store, std::string_view account_id,
                                                  LaneStoreMode mode, std::string_view lane,
                                                  nlohmann::json request) {
  auto target = pick_target(store.current_account_store(), account_id, mode);
  if (!target) return base::fail(std::string(kStaleSessionCode), std::string(kOtherAccountMessage));
  return store.lane_request(std::move(*target), lane, std::move(request));
}

}  // namespace zuvo::hub::dictation::history_lane
