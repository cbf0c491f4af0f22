#pragma once
// Small values other areas share: the synced app directory's metadata value, the kind of a place
// record, four fixed error values, a little-endian reader and the test that tells a service
// without a route from a resource that is not there. Pure and thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"
#include "base/error.h"
#include "core/sync/sync_error.h"

namespace zuvo::core::take_runtime {

// {"icon": icon, "name": name}.
nlohmann::json write_app_metadata(std::string_view name, std::string_view icon);

enum class PlaceKind : std::uint8_t { call, calendar, google, own };

// The place kind of a JSON string (exact spelling), or the reader's "unknown variant" failure.
base::codec::CodecResult<PlaceKind> read_place_kind(const nlohmann::json& value);

// The sync error "invalid_history_app_icon"; the I/O failure is dropped.
sync::SyncError history_app_icon_error();
sync::SyncError history_app_icon_error_from_io(const std::error_code& io_failure);
// The sync error "invalid_meeting_list_cursor": a cursor the meeting list did not hand out.
sync::SyncError meeting_list_cursor_error();
// The live-transcript reader's protocol error "live_tokens"; the JSON failure is dropped.
base::Error live_tokens_error(const base::codec::JsonError& json_failure);

// Requires bytes[offset..offset+3] to exist.
std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset);

// True for a GET answered 404 with `error_code` "not_found" and a body {"type": "not_found",
// "message": expected_message}; the callers expect "no route for GET " followed by the path.
bool is_missing_route(std::string_view method, int status, std::string_view body, std::string_view error_code,
                      std::string_view expected_message);

}  // namespace zuvo::core::take_runtime

namespace zuvo::base::codec {
template <>
struct EnumTraits<core::take_runtime::PlaceKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"call", "calendar", "google", "own"};
};
}  // namespace zuvo::base::codec
