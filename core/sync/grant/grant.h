#pragma once
// `Grant`: a device's access grant for the sync gateway, as the service issues it. Read from an
// object (unknown keys refused) or the array of its seven values; written as an object. Checking
// its contents is the sync client's business, not the reader's. Pure value.

#include <map>
#include <string>
#include <string_view>

#include "base/codec/codec.h"
#include "core/sync/counter.h"

namespace zuvo::core::sync {

struct Grant {
  std::string audience;
  std::string grant_id;
  std::string device_id;
  Counter bundle_revision;
  Counter grant_epoch;
  Counter grant_revision;
  std::map<std::string, Counter> collection_policy_revisions;  // collection name to revision

  static constexpr std::string_view record_name = "Grant";
  static constexpr auto fields = std::tuple{
      base::codec::field<&Grant::audience>("audience"),
      base::codec::field<&Grant::grant_id>("grant_id"),
      base::codec::field<&Grant::device_id>("device_id"),
      base::codec::field<&Grant::bundle_revision>("bundle_revision"),
      base::codec::field<&Grant::grant_epoch>("grant_epoch"),
      base::codec::field<&Grant::grant_revision>("grant_revision"),
      base::codec::field<&Grant::collection_policy_revisions>("collection_policy_revisions")};
  friend bool operator==(const Grant&, const Grant&) = default;
};

}  // namespace zuvo::core::sync
