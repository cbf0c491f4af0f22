#pragma once
// The owner marker of a store folder ("<store>.owner.json"): which program holds the store, since
// when, and how it locks it. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::desktop::history::store {

inline constexpr std::size_t kOwnerMarkerMaxBytes = 4096;

// Lock modes as the marker's `lock` member spells them.
inline constexpr std::string_view kLockExclusiveFile = "exclusive_file";
inline constexpr std::string_view kLockInheritedDescriptor = "inherited_descriptor";
inline constexpr std::string_view kLockNone = "none";

struct OwnershipMarkerV1 {
  std::string format;
  std::string lock;
  std::string owner;
  std::uint64_t owner_generation = 0;
  std::optional<std::string> previous_owner;
  std::int64_t schema_version = 1;
  std::string store;
  std::int64_t transferred_at_ms = 0;

  // Declared in byte order of the keys, which is the order the file holds them in.
  static constexpr std::string_view record_name = "OwnershipMarkerV1";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&OwnershipMarkerV1::format>("format"),
      base::codec::field<&OwnershipMarkerV1::lock>("lock"),
      base::codec::field<&OwnershipMarkerV1::owner>("owner"),
      base::codec::field<&OwnershipMarkerV1::owner_generation>("ownerGeneration"),
      base::codec::field<&OwnershipMarkerV1::previous_owner>("previousOwner", base::codec::defaulted),
      base::codec::field<&OwnershipMarkerV1::schema_version>("schemaVersion"),
      base::codec::field<&OwnershipMarkerV1::store>("store"),
      base::codec::field<&OwnershipMarkerV1::transferred_at_ms>("transferredAtMs")};
  friend bool operator==(const OwnershipMarkerV1&, const OwnershipMarkerV1&) = default;
};

// "history" -> "history.owner.json" and "history.writer.lock".
std::string store_owner_marker_name(std::string_view store);
std::string store_writer_lock_name(std::string_view store);

// Why a marker text was not accepted: "unsupported" carries the larger schema version found.
struct MarkerRefusal {
  enum class Kind : std::uint8_t { corrupt, unsupported };
  Kind kind = Kind::corrupt;
  std::optional<std::int64_t> schema_version;
  friend bool operator==(const MarkerRefusal&, const MarkerRefusal&) = default;
};

// Accepts 1 to 4096 bytes holding a JSON object with schemaVersion 1, every member but
// previousOwner, non-empty store/format/owner, a non-zero generation and a known lock mode.
std::expected<OwnershipMarkerV1, MarkerRefusal> parse_ownership_marker(std::string_view bytes);

// The next marker after `previous` (generation + 1, saturating; previousOwner its owner), or the
// first one (generation 1, no previousOwner).
OwnershipMarkerV1 build_ownership_marker(const std::optional<OwnershipMarkerV1>& previous, std::string_view store,
                                         std::string_view format, std::string_view owner,
                                         std::string_view lock_mode, std::int64_t transferred_at_ms);

// Compact JSON, keys in byte order, previousOwner left out when absent, then one line feed.
std::string serialize_ownership_marker(const OwnershipMarkerV1& marker);

}  // namespace zuvo::desktop::history::store
