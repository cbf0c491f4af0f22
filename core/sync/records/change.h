#pragma once
// The service's log records as the hub reads them from parsed answers: `Change` (an operation
// with its place in a collection's log, in a change page) and `Receipt` (how the service took one
// pushed operation). Both read from an object (unknown members dropped) or an array in member
// order; the page and push-answer readers look up `changes` and `receipts`. Pure and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/json_value.h"
#include "core/sync/counter.h"
#include "core/sync/records/operation.h"
#include "core/sync/sync_error.h"

namespace zuvo::core::sync {

struct Change {
  Counter revision;
  std::uint32_t ordinal = 0;
  Operation operation;

  static constexpr std::string_view record_name = "Change";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields =
      std::tuple{base::codec::field<&Change::revision>("revision"), base::codec::field<&Change::ordinal>("ordinal"),
                 base::codec::field<&Change::operation>("operation")};
  friend bool operator==(const Change&, const Change&) = default;
};

struct Receipt {
  std::string operation_id;
  Counter sequence;
  std::string input_digest;
  std::string status;  // not checked; only exactly "accepted" counts as accepted
  Counter revision;
  nlohmann::json detail;  // any value; null when absent

  static constexpr std::string_view record_name = "Receipt";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Receipt::operation_id>("operation_id"), base::codec::field<&Receipt::sequence>("sequence"),
      base::codec::field<&Receipt::input_digest>("input_digest"), base::codec::field<&Receipt::status>("status"),
      base::codec::field<&Receipt::revision>("revision"),
      base::codec::field<&Receipt::detail>("detail", base::codec::defaulted)};
  friend bool operator==(const Receipt&, const Receipt&) = default;
};

base::codec::CodecResult<Change> change_from_json_value(const nlohmann::json& value);
base::codec::CodecResult<Receipt> receipt_from_json_value(const nlohmann::json& value);

// The `changes` of a change page / the `receipts` of a push answer, every element read in order.
// Absent member: the sync error "invalid_gateway_response"; not an array or a failing element: a
// schema sync error holding the reader's message.
SyncResult<std::vector<Change>> gateway_response_read_changes(const nlohmann::json& page);
SyncResult<std::vector<Receipt>> gateway_response_read_receipts(const nlohmann::json& answer);

// The revisions of the receipts whose status is exactly "accepted", in order.
std::vector<Counter> accepted_revisions(const std::vector<Receipt>& receipts);

}  // namespace zuvo::core::sync
