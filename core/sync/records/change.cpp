#include "core/sync/records/change.h"

namespace zuvo::core::sync {

namespace codec = base::codec;

namespace {

template <class T>
SyncResult<std::vector<T>> read_member_list(const nlohmann::json& answer, std::string_view key) {
  if (!answer.is_object()) return std::unexpected(sync_error_from_code("invalid_gateway_response"));
  auto it = answer.find(key);
  if (it == answer.end()) return std::unexpected(sync_error_from_code("invalid_gateway_response"));
  auto list = codec::read_json_value<std::vector<T>>(*it);
  if (!list) return std::unexpected(error_from_json_error(list.error()));
  return std::move(*list);
}

}  // namespace

codec::CodecResult<Change> change_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<Change>(value);
}

codec::CodecResult<Receipt> receipt_from_json_value(const nlohmann::json& value) {
  return codec::read_json_value<Receipt>(value);
}

SyncResult<std::vector<Change>> gateway_response_read_changes(const nlohmann::json& page) {
  return read_member_list<Change>(page, "changes");
}

SyncResult<std::vector<Receipt>> gateway_response_read_receipts(const nlohmann::json& answer) {
  return read_member_list<Receipt>(answer, "receipts");
}

std::vector<Counter> accepted_revisions(const std::vector<Receipt>& receipts) {
  std::vector<Counter> out;
  for (const auto& r : receipts) {
    if (r.status == "accepted") out.push_back(r.revision);
  }
  return out;
}

}  // namespace zuvo::core::sync
