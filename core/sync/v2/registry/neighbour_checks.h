#pragma once
// The records and checks of neighbouring sync areas that the field rules hand values to, in their
// least form: the decoders read the members the rules rely on (any member missing is refused),
// and each check holds only the tests written down at this boundary. Whole-mutation checks whose
// owners are not in the tree refuse (nothing travels unchecked). Pure and thread-safe.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/sync/counter.h"
#include "core/sync/sync_error.h"
#include "core/sync/v2/registry/mutation.h"

namespace zuvo::core::sync::v2::registry {

// Decoding answers the record or the decoder's message ("missing field `id`", "invalid type: …").
template <class T>
using Decoded = std::expected<T, std::string>;

struct Contribution {
  std::string id;
  nlohmann::json members;  // the decoded object
};
struct AssetScope {
  Counter generation;
  nlohmann::json members;
};
struct AssetRecord {
  std::string profile;
  AssetScope scope;
  std::string manifest_sha256;
};
struct E2eeRecord {
  std::string state;  // "on" or "off"
  Counter revision;
  std::string changed_at;
  std::string by_device;
};
struct DesiredProfile {
  nlohmann::json schema_version, device_id, revision, settings;
};
struct ObservedProfile {
  nlohmann::json schema_version, device_id, readback;
};
struct CaptureDevice {
  std::string platform, device_id, name;
};
// An app target: "platform_app" (platform, identity, identity_strength), "website_rule"
// (rule_id) or "website" (site).
struct Target {
  std::string kind;
  std::string platform, identity, identity_strength, rule_id, site;
};
// A profile selector: "website" or "platform_app"; `members` holds every member but `kind`.
struct Selector {
  std::string kind;
  nlohmann::json members;
};

Decoded<Contribution> contribution_from_json(const nlohmann::json& value);
Decoded<AssetRecord> asset_record_from_json(const nlohmann::json& value);
Decoded<E2eeRecord> e2ee_record_from_json(const nlohmann::json& value);
Decoded<DesiredProfile> desired_profile_from_json(const nlohmann::json& value);
// From an object or from an array of the three values in member order.
Decoded<ObservedProfile> observed_profile_from_json(const nlohmann::json& value);
Decoded<CaptureDevice> capture_device_from_json(const nlohmann::json& value);
Decoded<Target> target_from_json(const nlohmann::json& value);
Decoded<Selector> selector_from_json(const nlohmann::json& value);

// Whole-mutation checks of the neighbouring areas.
SyncStatus check_app_entry_mutation(const Mutation& mutation);
SyncStatus check_delivery_observation_mutation(const Mutation& mutation);
SyncStatus check_meetings_mutation(const Mutation& mutation);
SyncStatus check_legacy_statistics_archive(const Mutation& mutation);

// Record checks.
std::optional<std::string> check_contribution(const Contribution& contribution);  // a code, or none
SyncStatus check_e2ee_record(const E2eeRecord& record);
SyncStatus check_desired_profile(const DesiredProfile& profile);
SyncStatus check_observed_profile(const ObservedProfile& profile);
SyncStatus check_capture_device(const CaptureDevice& device);
SyncStatus validate_sha256_hex(std::string_view text);
SyncResult<Selector> validate_profile_selector(const Selector& selector);
nlohmann::json selector_to_json(const Selector& selector);

// Source-app targets of usage metrics.
bool is_source_app_target(const Target& target);
// The target's normal form, or "invalid_metric_target".
SyncResult<Target> metric_lookup_binding(const Target& target);
nlohmann::json target_to_json(const Target& target);

// A DNS host name: 1 to 253 bytes of "."-joined labels of 1 to 63 letters, digits or "-", no
// label beginning or ending with "-".
bool is_valid_host_name(std::string_view text);

}  // namespace zuvo::core::sync::v2::registry
