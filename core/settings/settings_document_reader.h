#pragma once
// Reading `settings.json`: whether the file can be used, the refusal of newer
// schemas, the migration of older ones to the current schema, and the stored and
// effective documents with their load state. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/settings/codec/settings_value.h"
#include "core/settings/settings_document.h"

namespace zuvo::core::settings {

// Load states; `unreadable` and `newerSchema` make the settings read-only.
enum class SettingsLoadState : std::uint8_t {
  fresh = 0,
  current = 1,
  migrated = 2,
  invalidFields = 3,
  unreadable = 4,
  newerSchema = 5,
};

// The state's name as the hub shows it, e.g. "invalidFields".
std::string_view settings_load_state_name(SettingsLoadState state);
bool settings_load_state_is_read_only(SettingsLoadState state);

inline constexpr std::string_view kSettingsNewerSchemaMessage =
    "This settings schema needs a newer Zuvo version. The file is unchanged.";
inline constexpr std::string_view kSettingsUnreadableMessage =
    "Couldn't read settings; the original file is unchanged.";

struct SettingsReadOutcome {
  SettingsLoadState state = SettingsLoadState::fresh;
  SettingsValue stored_document;     // what belongs in the file
  SettingsValue effective_document;  // the 84-key document the system uses
  std::vector<std::string> invalid_keys;
  std::int64_t schema_version = 0;  // the file's value; 0 when absent, fresh or unreadable
  std::optional<std::string> message;
  bool write_back = false;  // a migration changed the stored document
};

// Reads the file's bytes (nullopt: there is no file). Never fails: every problem
// gives `unreadable` with the fallback document.
SettingsReadOutcome read_settings_document(std::optional<std::string_view> bytes);

struct LocalEditRevision {
  std::string name;
  std::string revision;  // lower-case UUID text
  friend bool operator==(const LocalEditRevision&, const LocalEditRevision&) = default;
};

// The pairs of `syncLocalEditRevisions` in member order; empty when the document
// is not an object or lacks the member. Fails "invalid_local_edit_revisions" when
// the member is not an object or a value is not a lower-case UUID text.
base::Result<std::vector<LocalEditRevision>> read_local_edit_revisions(
    const SettingsValue& stored);

// When the effective `pinBackendOverrides` is true, copies each backend key's
// effective value (null when missing) into the stored document; otherwise
// removes each backend key's first member from it.
void carry_backend_overrides(SettingsValue& stored, const SettingsValue& effective);

// Drops `micPriority` when `microphones` is an object, then every retired member.
void tidy_stored_document(SettingsValue& stored);

// The 30 names of earlier schemas, matched ignoring ASCII case.
std::span<const std::string_view> retired_settings_keys();
bool is_retired_settings_key(std::string_view name);
// Removes every member whose name is a retired key ignoring ASCII case.
void remove_retired_members(codec::SettingsObject& members);

// The six keys whose stored values follow `pinBackendOverrides`, in order.
std::span<const std::string_view> settings_backend_keys();

}  // namespace zuvo::core::settings
