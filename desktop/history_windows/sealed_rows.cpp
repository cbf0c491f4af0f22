#include "desktop/history_windows/sealed_rows.h"

#include <set>

#include "base/base64.h"
#include "desktop/history_windows/entry_json.h"
#include "desktop/history_windows/history_entry.h"
#include "desktop/history_windows/history_ids.h"
#include "desktop/history_windows/history_rules.h"

namespace zuvo::desktop::history_windows {
namespace {
using json = nlohmann::json;

bool is_white(std::string_view text) {
  return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// The entry an envelope holds, when it opens here and names the row's own id.
std::optional<json> open_envelope(const json& element, const std::string& row_id, const PayloadSealer& sealer) {
  const auto owner = element.find("Owner");
  const auto kind = element.find("Kind");
  const auto cipher = element.find("Ciphertext");
  if (owner == element.end() || *owner != kSealOwner || kind == element.end() || *kind != "history" ||
      cipher == element.end() || !cipher->is_string()) {
    return std::nullopt;
  }
  auto sealed = base::base64_decode_to_string(cipher->get_ref<const std::string&>());
  if (!sealed || !sealer.open) return std::nullopt;
  auto plain = sealer.open(*sealed);
  if (!plain) return std::nullopt;
  auto value = parse_json_text(*plain);
  if (!value) return std::nullopt;
  auto entry = history_entry_is_valid(*value);
  if (!entry || history_id_upper(history_json_id(*entry)) != row_id) return std::nullopt;
  return entry;
}

}  // namespace

std::expected<HistoryReadResult, HistoryReadError> read_history_rows(std::string_view text,
                                                                     const PayloadSealer& sealer) {
  HistoryReadResult result;
  if (is_white(text)) return result;
  auto value = parse_json_text(text);
  if (!value || !value->is_array()) return std::unexpected(HistoryReadError::NotAnArray);
  std::set<std::string> seen;
  for (const json& element : *value) {
    if (!element.is_object()) return std::unexpected(HistoryReadError::BadRow);
    auto id_member = element.find("id");
    if (id_member == element.end()) id_member = element.find("Id");
    if (id_member == element.end() || !id_member->is_string()) return std::unexpected(HistoryReadError::BadRow);
    auto row_id = history_id_upper(id_member->get_ref<const std::string&>());
    if (!row_id) return std::unexpected(HistoryReadError::BadRow);
    if (!seen.insert(*row_id).second) return std::unexpected(HistoryReadError::DuplicateId);

    HistoryRow row;
    row.id = *row_id;
    if (element.contains("NativePayloadVersion")) {
      row.sealed_copy = element;
      if (auto entry = open_envelope(element, row.id, sealer)) {
        row.readable = true;
        row.entry = std::move(*entry);
        ++result.sealed;
      } else {
        ++result.locked;
      }
    } else {
      auto entry = history_entry_is_valid(element);
      if (!entry) return std::unexpected(HistoryReadError::BadRow);
      row.readable = true;
      row.entry = std::move(*entry);
      ++result.plain;
    }
    result.rows.push_back(std::move(row));
  }
  sort_history_newest_first(result.rows);
  return result;
}

base::Result<std::string> write_history_rows(HistoryRows& rows, const PayloadSealer& sealer) {
  json file = json::array();
  for (auto& row : rows) {
    if (!row.sealed_copy) {
      if (!row.readable) return base::fail("row_missing", "a locked row without its envelope");
      auto plain = compact_json_text(row.entry);
      if (!plain) return base::fail("encode_failed", "the entry is not valid UTF-8");
      if (!sealer.seal) return base::fail("seal_failed", "no sealer");
      auto sealed = sealer.seal(*plain);
      if (!sealed) return base::fail("seal_failed", sealed.error().code);
      row.sealed_copy = json{{"Ciphertext", base::base64_encode(*sealed)},
                             {"Kind", "history"},
                             {"NativePayloadVersion", 1},
                             {"Owner", kSealOwner},
                             {"id", history_json_id(row.entry)}};
    }
    file.push_back(*row.sealed_copy);
  }
  auto text = compact_json_text(file);
  if (!text) return base::fail("encode_failed", "the file is not valid UTF-8");
  return *std::move(text);
}

}  // namespace zuvo::desktop::history_windows
