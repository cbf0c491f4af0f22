#pragma once
// `history.json` as text <-> the row list. On disk every element is a `SealedPayload` envelope
// ({"Ciphertext","Kind":"history","NativePayloadVersion":1,"Owner":"windows-dpapi-v1","id"})
// whose ciphertext is the compact entry sealed to the user; plain entry objects of older files are
// read too and sealed on the next write. An envelope that does not open here becomes a locked row
// and is written back as read. Pure apart from the sealer calls; the caller owns the rows.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "desktop/history_windows/history_row.h"
#include "desktop/history_windows/history_sealer.h"

namespace zuvo::desktop::history_windows {

inline constexpr std::string_view kSealOwner = "windows-dpapi-v1";

struct HistoryReadResult {
  HistoryRows rows;  // newest first
  std::uint64_t sealed = 0;
  std::uint64_t locked = 0;
  std::uint64_t plain = 0;
};

// NotAnArray: not JSON, or not an array. BadRow: an element without a usable id, or a plain
// element that is not a valid entry. DuplicateId: two elements with one id (either case).
enum class HistoryReadError : std::uint8_t { NotAnArray, BadRow, DuplicateId };

// Empty or white-space-only text reads as no rows.
std::expected<HistoryReadResult, HistoryReadError> read_history_rows(std::string_view text,
                                                                     const PayloadSealer& sealer);

// The whole new file content. Rows sealed here keep their envelope as `sealed_copy`, so an
// unchanged row is sealed once. Codes: "row_missing" (a locked row without its envelope),
// "seal_failed", "encode_failed".
base::Result<std::string> write_history_rows(HistoryRows& rows, const PayloadSealer& sealer);

}  // namespace zuvo::desktop::history_windows
