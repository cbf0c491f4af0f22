#pragma once
// The one gate for lane requests made on behalf of an account (History rows, edits, deletes,
// follows, app artwork): the request runs only on the store of that very account, so that work
// queued for one account never lands in another's library after a sign-out or a switch. Keeps no
// state; thread-safe as far as the store access is.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "hub/dictation/history_lane/account_store.h"

namespace zuvo::hub::dictation::history_lane {

enum class LaneStoreMode : std::uint8_t {
  any_store = 0,         // the open store of the account, else its account context
  fresh_connection = 1,  // as any_store, but never the shared open store: a connection of its own
  open_store_only = 2,   // only an already open store of the account
};

inline constexpr std::string_view kStaleSessionCode = "stale_session";
inline constexpr std::string_view kOtherAccountMessage = "this capture belongs to another account";

// The lane's reply or error, unchanged; refused with "stale_session" (and the request dropped
// unsent) when the current store is not `account_id`'s (ids compare byte for byte), nobody is
// signed in, or `open_store_only` finds the store not open.
base::Result<nlohmann::json> account_lane_request(AccountStoreAccess& store, std::string_view account_id,
                                                  LaneStoreMode mode, std::string_view lane,
                                                  nlohmann::json request);

}  // namespace zuvo::hub::dictation::history_lane
