#include "hub/platform/app_handle_slot.h"

#include <mutex>

namespace zuvo::hub::platform {
namespace {

std::mutex& slot_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::optional<shell::App>& slot() {
  static auto* s = new std::optional<shell::App>;
  return *s;
}

}  // namespace

bool set_app_handle(const shell::App& app) {
  std::lock_guard lock(slot_mu());
  if (slot()) return false;
  slot() = app;
  return true;
}

std::optional<shell::App> app_handle() {
  std::lock_guard lock(slot_mu());
  return slot();
}

}  // namespace zuvo::hub::platform
