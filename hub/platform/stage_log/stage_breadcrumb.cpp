#include "hub/platform/stage_log/stage_breadcrumb.h"

#include <mutex>

#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::platform {
namespace {

constexpr std::size_t kHeldBreadcrumbs = 4;

std::mutex& queue_mu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::vector<std::pair<std::string, std::string>>& queue() {
  static auto* q = new std::vector<std::pair<std::string, std::string>>;
  return *q;
}

}  // namespace

void stage_breadcrumb(std::string_view stage, std::string_view detail) {
  if (stage_log_path()) {
    stage_log_write(stage, detail);
    return;
  }
  std::lock_guard lock(queue_mu());
  if (queue().size() < kHeldBreadcrumbs) queue().emplace_back(stage, detail);
}

std::vector<std::pair<std::string, std::string>> take_early_breadcrumbs() {
  std::lock_guard lock(queue_mu());
  return std::exchange(queue(), {});
}

}  // namespace zuvo::hub::platform
