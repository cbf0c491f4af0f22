#pragma once
// What History needs of the account store of account sync: the lookup of the current store and
// the lane request that runs one command on it. Implementations are thread-safe; the lookup waits
// at most for a lock and opens nothing, the lane request may block on the store.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zuvo::hub::dictation::history_lane {

// The three paths that name one account's store on this PC; enough to open a connection of its own.
struct AccountStorePaths {
  std::string store;
  std::string vault;
  std::string folder;
  friend bool operator==(const AccountStorePaths&, const AccountStorePaths&) = default;
};

// An open account store as account sync shares it. Never changed while shared.
struct OpenAccountStore {
  std::string account_id;
  AccountStorePaths paths;
};
using OpenStoreHandle = std::shared_ptr<const OpenAccountStore>;

// The signed-in account's store that is not open here: the lane request opens it from this.
struct AccountContext {
  std::string account_id;
  AccountStorePaths paths;
  friend bool operator==(const AccountContext&, const AccountContext&) = default;
};

// Nobody signed in (or sign-in not set up), the open store, or the account context.
using AccountStoreLookup = std::variant<std::monostate, OpenStoreHandle, AccountContext>;
// What one lane request runs on.
using LaneTarget = std::variant<OpenStoreHandle, AccountContext>;

class AccountStoreAccess {
 public:
  virtual ~AccountStoreAccess() = default;
  virtual AccountStoreLookup current_account_store() = 0;
  // Runs `request` on the lane (a collection or area, e.g. "history"); the reply, or the lane's
  // error: a snake_case code ("local_unavailable", "not_signed_in", "…_refused", …) and a message
  // for people.
  virtual base::Result<nlohmann::json> lane_request(LaneTarget target, std::string_view lane,
                                                    nlohmann::json request) = 0;
};

// The account store of a hub without account sync: nobody is ever signed in.
class SignedOutAccountStore final : public AccountStoreAccess {
 public:
  AccountStoreLookup current_account_store() override { return std::monostate{}; }
  base::Result<nlohmann::json> lane_request(LaneTarget, std::string_view, nlohmann::json) override {
    return base::fail("not_signed_in", "sign in to open your account content");
  }
};

}  // namespace zuvo::hub::dictation::history_lane
