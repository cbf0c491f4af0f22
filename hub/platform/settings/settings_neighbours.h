#pragma once
// What the settings service calls on in neighbouring areas: the account-sync queue that carries
// changes made on this PC to the account, and the consents that follow the data policy. Start-up
// connects them (settings_connect); an area not connected is simply not called.

#include <memory>

#include "hub/platform/sync_glue/account_settings.h"

namespace zuvo::hub::platform {

// The crash-report and product-analytics consents. Called after a write that changed the
// diagnostics permission, outside every settings lock and before "platform://settings" is sent.
class DiagnosticsConsent {
 public:
  virtual ~DiagnosticsConsent() = default;
  // Re-evaluates crash capture with settings_policy_allows_diagnostics and starts or stops it.
  virtual void crash_reports_apply_consent() = 0;
  // Re-applies the product-analytics choice (its config file and outbox).
  virtual void analytics_set_consent() = 0;
};

struct SettingsNeighbours {
  std::shared_ptr<PendingSettingsQueue> pending_settings;
  std::shared_ptr<DiagnosticsConsent> consent;
};

}  // namespace zuvo::hub::platform
