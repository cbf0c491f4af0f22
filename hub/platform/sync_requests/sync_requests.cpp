#include <limits>

#include <nlohmann/json.hpp>

#include "hub/platform/sync_requests/asset_requests.h"
#include "hub/platform/sync_requests/pass_requests.h"

namespace zuvo::hub::platform {

codec::CodecResult<AssetTransferRequest> read_asset_transfer_request(nlohmann::json value) {
  return codec::read_json_value<AssetTransferRequest>(value);
}

codec::CodecResult<AssetDiscoveryRequest> read_asset_discovery_request(nlohmann::json value) {
  return codec::read_json_value<AssetDiscoveryRequest>(value);
}

codec::CodecResult<SyncRequest> read_sync_request(nlohmann::json value) {
  return codec::read_json_value<SyncRequest>(value);
}

codec::CodecResult<EnrollmentRequest> read_enrollment_request(nlohmann::json value) {
  return codec::read_json_value<EnrollmentRequest>(value);
}

codec::CodecResult<InstallationBinding> read_installation_binding(nlohmann::json value) {
  return codec::read_json_value<InstallationBinding>(value);
}

codec::CodecResult<AuthorityReservation> read_authority_reservation(nlohmann::json value) {
  return codec::read_json_value<AuthorityReservation>(value);
}

std::uint64_t enrollment_max_duration_ms(std::uint64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::uint64_t kCeiling = 30000;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t extra = nanoseconds / 1'000'000;
  std::uint64_t ms = kCeiling;
  if (seconds <= (kMax - extra) / 1000) ms = seconds * 1000 + extra;
  if (ms < 1) return 1;
  return ms > kCeiling ? kCeiling : ms;
}

}  // namespace zuvo::hub::platform
