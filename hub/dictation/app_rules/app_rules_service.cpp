#include "hub/dictation/app_rules/app_rules_service.h"

#include <mutex>

#include "hub/dictation/app_rules/refresh_worker.h"
#include "hub/platform/sign_in/signed_in_session.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/desktop/scripted_windows.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

// Set once, kept for the life of the process: takes and commands may run until the very end.
std::mutex service_mutex;
AppRules* service = nullptr;

// The wake slot: its own lock, held only to hand one wake to the worker.
std::mutex wake_mutex;
RefreshWorker* worker = nullptr;

}  // namespace

std::expected<nlohmann::json, CommandError> ClosedAccountLanes::lane_request(std::string_view,
                                                                             const nlohmann::json&) {
  return std::unexpected(CommandError{"not_open", "the account store is not open"});
}

base::Status start_app_rules(shell::App& app, AccountLanes& lanes, os::Windows& windows) {
  std::lock_guard lock(service_mutex);
  if (service) return base::ok();
  auto rules = std::make_unique<AppRules>(lanes, windows, wake_app_rules);
  auto started = RefreshWorker::start(*rules, [app]() mutable {
    if (auto sent = app.emit(std::string(kAppRulesEvent), nullptr); !sent) {
      platform::stage_log_write("app rules", "event not sent: " + sent.error().message);
    }
  });
  if (!started) return std::unexpected(std::move(started.error()));
  {
    std::lock_guard wake_lock(wake_mutex);
    worker = started->release();
  }
  service = rules.release();
  app.listen(std::string(platform::kSignInEvent), [](const shell::Event&) { wake_app_rules(); });
  return base::ok();
}

base::Status start_app_rules(shell::App& app) {
  static auto* lanes = new ClosedAccountLanes;
  static auto* windows = new os::ScriptedWindows;
  return start_app_rules(app, *lanes, *windows);
}

AppRules* app_rules_service() {
  std::lock_guard lock(service_mutex);
  return service;
}

void wake_app_rules() {
  std::lock_guard lock(wake_mutex);
  if (worker) worker->wake();
}

}  // namespace zuvo::hub::dictation::app_rules
