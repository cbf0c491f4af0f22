#pragma once
// The hub settings service: the one way of the hub to its settings. It keeps the
// process's one open desktop settings store behind one process-wide lock, opens
// it at start and closes it at exit, answers reads from memory, checks who may
// change which key, and after each change tells the front end with the event
// "platform://settings". Before an open, and after a failed one, reads give
// nothing and writes fail with kind "storage".
//
// Thread-safety: every function may be called from any thread. The service lock
// is taken before the store's own locks and is never held while an event is sent.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/settings/codec/settings_value.h"
#include "core/settings/data_policy.h"
#include "desktop/settings/store/settings_publication.h"
#include "hub/platform/settings/settings_neighbours.h"
#include "hub/platform/settings/settings_values.h"
#include "hub/shell/app.h"

namespace zuvo::hub::platform {

using core::settings::codec::SettingsValue;

// A refused write: `kind` is the command error code, `message` its sentence.
struct SettingsWriteError {
  std::string kind;
  std::string message;
  friend bool operator==(const SettingsWriteError&, const SettingsWriteError&) = default;
};

struct SettingsWriteSuccess {
  bool changed = false;
  std::optional<bool> consent;  // the new diagnostics permission, when the write changed it
};

using SettingsWriteResult = std::expected<SettingsWriteSuccess, SettingsWriteError>;
using SettingsChangeList = std::vector<std::pair<std::string, SettingsValue>>;

// What the front end shows. Written by settings_view_json.
struct SettingsView {
  bool available = false;
  bool read_only = true;
  std::optional<std::string> issue;
  SettingsValue values = SettingsValue::object();  // the members the front end may write, in document order
};

// Opens "settings.json" in the local application data folder of `app`. Only a
// folder that cannot be resolved fails; a store that cannot be opened (held by
// another process, unreadable folder) leaves the service without settings.
base::Status settings_open(shell::App& app);
// settings_open on `folder` with `developer_build` given; for start-up and tests. `publication`
// is for tests of failed saves; the hub passes none.
base::Status settings_open_in(shell::App& app, const std::filesystem::path& folder, bool developer_build,
                              desktop::settings::store::PublicationOptions publication = {});
// Replaces the neighbours that writes call on; start-up connects them before settings_open.
void settings_connect(SettingsNeighbours neighbours);

// Releases the store (stage line "settings close" "clean" or "pending"); nothing without one.
void settings_close();

// Whether the open found no settings file; false until an open succeeds.
bool settings_fresh_install();

std::optional<nlohmann::json> settings_read_value(std::string_view key);
// The document's member of each key, in list order, skipping absent ones; nothing without a store.
std::optional<SettingsValue> settings_current_values(const std::vector<std::string>& keys);
std::optional<core::settings::DataPolicy> settings_data_policy();
bool settings_policy_allows_diagnostics();
bool settings_diagnostics_permitted();
bool settings_product_analytics_enabled();
// True also without a store.
bool settings_read_only();

SettingsView settings_view();
// {"available","readOnly","issue","values"}.
nlohmann::json settings_view_json(const SettingsView& view);

// The one write: `internal` picks the hub's column of the write rules over the
// front end's; `retry` asks the store to save what it holds and ignores `changes`.
SettingsWriteResult settings_write(bool internal, const SettingsChangeList& changes, bool retry);
// Writes of hub subsystems: every value must read as a settings value.
SettingsWriteResult settings_apply_local(const std::vector<std::pair<std::string, nlohmann::json>>& changes);
// settings_apply_local, then, on success (changed or not), the same list goes to the account-sync
// queue, which keeps the account-bound changes.
SettingsWriteResult settings_apply_and_queue(const std::vector<std::pair<std::string, nlohmann::json>>& changes);
// settings_write without `retry`, then the account-sync queue as above; the front end's set.
SettingsWriteResult settings_write_and_queue(bool internal, const SettingsChangeList& changes);
// Changes pulled from the account: only synced preferences and "readAloudVoice",
// "readAloudSpeed", "readAloudLanguage", "cloudCleanupModel"; applied as not made on this PC.
SettingsWriteResult settings_apply_account(const SettingsChangeList& changes);
// Applies {"productAnalyticsEnabled": enabled} without the key check, as not made on this PC.
SettingsWriteResult settings_set_product_analytics(bool enabled);
// Puts the account-bound settings that differ from their defaults back to them, through the
// account path, with the stage line "settings" "sign-out: N synced settings back to their
// defaults saved=yes|no"; nothing without a store or when all are at their defaults.
void settings_on_sign_out();

// The Appearance setting trimmed and lower-cased: "dark", "light", or
// "system" for anything else (no value, not text).
std::string normalize_appearance(const std::optional<nlohmann::json>& value);

}  // namespace zuvo::hub::platform
