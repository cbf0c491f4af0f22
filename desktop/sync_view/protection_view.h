#pragma once
// The end-to-end-encryption and encryption-password panel of the account-sync view
// (`ProtectionView`, `SyncProtectionView` where the view carries it). Its four sections are held
// as JSON values built by the protection screen; this record fixes only their names and order.
// Written as compact JSON; never read. Pure value.

#include <string_view>

#include "base/codec/codec.h"
#include "base/codec/json_value.h"

namespace zuvo::desktop {

struct ProtectionView {
  nlohmann::json e2ee = nlohmann::json::object();
  nlohmann::json password;  // null in the reduced section
  nlohmann::json turn_on;   // null while no turn-on flow is open
  nlohmann::json recovery = nlohmann::json::object();

  static constexpr std::string_view record_name = "ProtectionView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&ProtectionView::e2ee>("e2ee"), base::codec::field<&ProtectionView::password>("password"),
      base::codec::field<&ProtectionView::turn_on>("turnOn"),
      base::codec::field<&ProtectionView::recovery>("recovery")};
};
using SyncProtectionView = ProtectionView;

}  // namespace zuvo::desktop
