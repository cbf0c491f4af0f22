#pragma once
// Who may install what: the models root of one call and the licences its caller accepted, and
// the registry and licence check that every model install passes before it takes its lock.
// Pure apart from the registry it is given; thread-safe.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "stt-core/manager/install_error.h"
#include "stt-core/registry/model_registry.h"

namespace zuvo::stt_core::manager {

struct InstallManager {
  std::filesystem::path root;
  std::unordered_set<std::string> accepted_licenses{};

  // A copy whose accepted licences are exactly `licenses`.
  InstallManager with_accepted_licenses(const std::vector<std::string>& licenses) const;
};

// UnknownModel when no registry record has exactly this id; LicenseNotAccepted {id, spdx} when
// the licence needs review and neither the id nor the spdx text was accepted.
InstallResult<void> check_model_allowed(
    const InstallManager& manager, std::string_view model_id,
    const std::vector<registry::ModelRecord>& models = registry::registry_models());

}  // namespace zuvo::stt_core::manager
