#pragma once
// What a take's realtime line reports for its take, once the line's message is read: nothing,
// ready, live words, the final result, or an advisory. Carried to the take thread inside a
// cloud-answer step. Values; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zuvo::hub::dictation::take {

// The cloud's final take result as the line received it; the controller's final-result step
// reads it.
struct CloudTakeResult {
  std::string message;
};

namespace cloud {
struct Nothing {};
struct Ready {
  std::optional<std::uint32_t> recognition_ms;
  std::optional<std::uint32_t> terminal_budget_ms;
  bool cleanup_accepted = false;
  bool pending = false;
};
struct LiveWords {
  std::string first;
  std::string second;
};
struct FinalResult {
  std::shared_ptr<CloudTakeResult> result;
};
struct Advisory {
  std::string text;
};
}  // namespace cloud

// Numbered 0 to 4 in this order.
using CloudTakeEvent = std::variant<cloud::Nothing, cloud::Ready, cloud::LiveWords, cloud::FinalResult, cloud::Advisory>;

// The payload of a cloud-answer step.
struct CloudEvent {
  CloudTakeEvent event;
};

}  // namespace zuvo::hub::dictation::take
