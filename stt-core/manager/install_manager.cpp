#include "stt-core/manager/install_manager.h"

namespace zuvo::stt_core::manager {

InstallManager InstallManager::with_accepted_licenses(const std::vector<std::string>& licenses) const {
  return {root, {licenses.begin(), licenses.end()}};
}

InstallResult<void> check_model_allowed(const InstallManager& manager, std::string_view model_id,
                                        const std::vector<registry::ModelRecord>& models) {
  const auto* record = registry::find_model(models, model_id);
  if (record == nullptr) return std::unexpected(InstallError::unknown_model(model_id));
  if (!record->license.review_required) return {};
  const auto& accepted = manager.accepted_licenses;
  if (accepted.contains(record->id) || accepted.contains(record->license.spdx)) return {};
  return std::unexpected(InstallError::license_not_accepted(model_id, record->license.spdx));
}

}  // namespace zuvo::stt_core::manager
