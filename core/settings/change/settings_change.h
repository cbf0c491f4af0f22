#pragma once
// The one road of every settings change: a proposed effective document is tidied, keeps what a
// release build may not change, can only tighten the data policy, is checked key by key against the
// defaults table, and yields the new stored and effective documents. Pure apart from the random
// revision ids of this PC's edits; the caller (the store) holds its state lock and installs the result.

#include <cstdint>
#include <expected>
#include <string>

#include "core/settings/codec/settings_value.h"

namespace zuvo::core::settings::change {

using codec::SettingsValue;

struct PreparedChange {
  SettingsValue stored_document;
  SettingsValue effective_document;
  bool diagnostics_changed = false;   // diagnosticsBlockedByPolicy differs from before the change
  bool diagnostics_permitted = true;  // not diagnosticsBlockedByPolicy after the change
};

enum class ChangeRefusalKind : std::uint8_t {
  invalid_key,                   // `key` names the member whose value failed its row's check
  invalid_data_policy,           // a `dataPolicy` is missing or does not read
  invalid_local_edit_revisions,  // the stored `syncLocalEditRevisions` does not read
  document_too_large,            // the new stored document's pretty text is over 262,144 bytes
};

struct ChangeRefusal {
  ChangeRefusalKind kind = ChangeRefusalKind::invalid_key;
  std::string key;  // for invalid_key only
  friend bool operator==(const ChangeRefusal&, const ChangeRefusal&) = default;
};

// `release_build`: developer-only keys keep their effective values. `from_this_pc`: each changed
// key gets a fresh revision id in `syncLocalEditRevisions`. On a refusal nothing is returned but it.
std::expected<PreparedChange, ChangeRefusal> prepare_settings_change(const SettingsValue& stored,
                                                                     const SettingsValue& effective,
                                                                     const SettingsValue& proposal,
                                                                     bool release_build, bool from_this_pc);

}  // namespace zuvo::core::settings::change
