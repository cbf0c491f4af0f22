#include "desktop/history/store/owner_marker.h"

#include <limits>

namespace zuvo::desktop::history::store {
namespace {

struct SchemaProbe {
  std::int64_t schema_version = 0;
  static constexpr std::string_view record_name = "OwnershipMarkerV1";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{base::codec::field<&SchemaProbe::schema_version>("schemaVersion")};
};

bool known_lock_mode(std::string_view lock) {
  return lock == kLockNone || lock == kLockExclusiveFile || lock == kLockInheritedDescriptor;
}

}  // namespace

std::string store_owner_marker_name(std::string_view store) { return std::string(store) + ".owner.json"; }
std::string store_writer_lock_name(std::string_view store) { return std::string(store) + ".writer.lock"; }

std::expected<OwnershipMarkerV1, MarkerRefusal> parse_ownership_marker(std::string_view bytes) {
  const MarkerRefusal corrupt{};
  if (bytes.empty() || bytes.size() > kOwnerMarkerMaxBytes) return std::unexpected(corrupt);
  auto probe = base::codec::read_json_text<SchemaProbe>(bytes);
  if (!probe) return std::unexpected(corrupt);
  if (probe->schema_version > 1) {
    return std::unexpected(MarkerRefusal{MarkerRefusal::Kind::unsupported, probe->schema_version});
  }
  auto marker = base::codec::read_json_text<OwnershipMarkerV1>(bytes);
  if (!marker || marker->schema_version != 1 || marker->owner_generation == 0 || marker->store.empty() ||
      marker->format.empty() || marker->owner.empty() || !known_lock_mode(marker->lock)) {
    return std::unexpected(corrupt);
  }
  return *std::move(marker);
}

OwnershipMarkerV1 build_ownership_marker(const std::optional<OwnershipMarkerV1>& previous, std::string_view store,
                                         std::string_view format, std::string_view owner,
                                         std::string_view lock_mode, std::int64_t transferred_at_ms) {
  OwnershipMarkerV1 next;
  next.schema_version = 1;
  next.store = store;
  next.format = format;
  next.owner = owner;
  next.lock = lock_mode;
  next.transferred_at_ms = transferred_at_ms;
  next.owner_generation = 1;
  if (previous) {
    const auto g = previous->owner_generation;
    next.owner_generation = g == std::numeric_limits<std::uint64_t>::max() ? g : g + 1;
    next.previous_owner = previous->owner;
  }
  return next;
}

std::string serialize_ownership_marker(const OwnershipMarkerV1& marker) {
  return base::codec::write_json(marker) + "\n";
}

}  // namespace zuvo::desktop::history::store
