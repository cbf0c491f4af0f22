#pragma once
// The typed requests with which the account-sync steps hand asset work to the sync core: moving
// one asset's chunks (`AssetTransferRequest`) and listing, one page at a time, the assets tied to
// one origin entity (`AssetDiscoveryRequest`). A step builds its request as a JSON value and reads
// it back here; a request that does not read is not run ("invalid_request"). Both forms are
// accepted: an object (unknown keys refused) or an array in declared order. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "core/sync/asset_records/replaced_recording.h"
#include "core/sync/counter.h"
#include "core/sync/grant/grant.h"
#include "core/sync/records/binding.h"

namespace zuvo::hub::platform {

namespace codec = base::codec;

struct AssetTransferRequest {
  std::string path;
  std::string asset_path;
  core::sync::Binding binding;
  std::string actor;
  core::sync::Counter session_generation;
  core::sync::Counter asset_session_generation;
  core::sync::Grant grant;
  std::string intent_id;
  std::uint64_t max_duration_ms = 0;
  std::uint32_t max_chunks = 0;
  std::vector<std::uint32_t> priority_chunks;  // moved first, in this order

  static constexpr std::string_view record_name = "AssetTransferRequest";
  static constexpr auto fields = std::tuple{
      codec::field<&AssetTransferRequest::path>("path"),
      codec::field<&AssetTransferRequest::asset_path>("asset_path"),
      codec::field<&AssetTransferRequest::binding>("binding"),
      codec::field<&AssetTransferRequest::actor>("actor"),
      codec::field<&AssetTransferRequest::session_generation>("session_generation"),
      codec::field<&AssetTransferRequest::asset_session_generation>("asset_session_generation"),
      codec::field<&AssetTransferRequest::grant>("grant"),
      codec::field<&AssetTransferRequest::intent_id>("intent_id"),
      codec::field<&AssetTransferRequest::max_duration_ms>("max_duration_ms"),
      codec::field<&AssetTransferRequest::max_chunks>("max_chunks"),
      codec::field<&AssetTransferRequest::priority_chunks>("priority_chunks", codec::defaulted)};
};

struct AssetDiscoveryRequest {
  std::string path;
  core::sync::Binding binding;
  std::string actor;
  core::sync::Counter session_generation;
  core::sync::Grant grant;
  std::string origin_collection;
  std::string origin_entity;
  std::string after_reference_id;  // the page starts after this reference
  std::uint32_t limit = 0;
  std::uint64_t max_duration_ms = 0;
  std::optional<std::string> asset_path;
  std::optional<core::sync::Counter> asset_session_generation;
  std::optional<core::sync::ReplacedRecording> replaced;

  static constexpr std::string_view record_name = "AssetDiscoveryRequest";
  static constexpr auto fields = std::tuple{
      codec::field<&AssetDiscoveryRequest::path>("path"),
      codec::field<&AssetDiscoveryRequest::binding>("binding"),
      codec::field<&AssetDiscoveryRequest::actor>("actor"),
      codec::field<&AssetDiscoveryRequest::session_generation>("session_generation"),
      codec::field<&AssetDiscoveryRequest::grant>("grant"),
      codec::field<&AssetDiscoveryRequest::origin_collection>("origin_collection"),
      codec::field<&AssetDiscoveryRequest::origin_entity>("origin_entity"),
      codec::field<&AssetDiscoveryRequest::after_reference_id>("after_reference_id"),
      codec::field<&AssetDiscoveryRequest::limit>("limit"),
      codec::field<&AssetDiscoveryRequest::max_duration_ms>("max_duration_ms"),
      codec::field<&AssetDiscoveryRequest::asset_path>("asset_path", codec::defaulted),
      codec::field<&AssetDiscoveryRequest::asset_session_generation>("asset_session_generation", codec::defaulted),
      codec::field<&AssetDiscoveryRequest::replaced>("replaced", codec::defaulted)};
};

// Each gives the record or the reader's error; nothing partial is kept.
codec::CodecResult<AssetTransferRequest> read_asset_transfer_request(nlohmann::json value);
codec::CodecResult<AssetDiscoveryRequest> read_asset_discovery_request(nlohmann::json value);

}  // namespace zuvo::hub::platform
