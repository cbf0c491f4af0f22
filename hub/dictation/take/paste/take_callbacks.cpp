#include "hub/dictation/take/paste/take_callbacks.h"

#include <memory>
#include <mutex>
#include <optional>

namespace zuvo::hub::dictation::take {
namespace {

// The sender, given out once; shared because std::function copies its target.
class OneShotSender {
 public:
  explicit OneShotSender(TakeSender sender) : sender_(std::move(sender)) {}
  void send(TakeStep step) {
    std::optional<TakeSender> sender;
    {
      std::lock_guard lock(mu_);
      sender.swap(sender_);
    }
    if (sender) (void)sender->send(std::move(step));
  }

 private:
  std::mutex mu_;
  std::optional<TakeSender> sender_;
};

}  // namespace

TargetCheckNotifier make_target_check_notifier(TakeSender sender, TakeId take) {
  auto once = std::make_shared<OneShotSender>(std::move(sender));
  return [once, take](std::uint32_t first, std::uint32_t second) {
    once->send(step::TargetCheck{take, std::make_shared<TargetCheckResult>(TargetCheckResult{first, second})});
  };
}

std::function<void(InsertionResult)> make_paste_completion(TakeSender sender, TakeId take) {
  auto once = std::make_shared<OneShotSender>(std::move(sender));
  return [once, take](InsertionResult result) {
    once->send(step::TypedWords{take, std::make_shared<InsertionResult>(std::move(result))});
  };
}

}  // namespace zuvo::hub::dictation::take
