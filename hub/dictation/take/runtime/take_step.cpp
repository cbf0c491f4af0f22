#include "hub/dictation/take/runtime/take_step.h"

namespace zuvo::hub::dictation::take {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string_view take_step_label(const TakeStep& step) {
  return std::visit(
      Overloaded{
          [](const TakeSignal& signal) -> std::string_view {
            return std::visit(Overloaded{[](const TakeStart&) { return std::string_view("a take's start"); },
                                         [](const TakeKeyUp&) { return std::string_view("a key-up"); },
                                         [](const TakeSealed&) { return std::string_view("a take's seal"); },
                                         [](const TakeCancel&) { return std::string_view("a microphone note"); }},
                              signal);
          },
          [](const step::CloudAnswer&) -> std::string_view { return "the cloud's answer"; },
          [](const step::TypedWords&) -> std::string_view { return "typed words"; },
          [](const step::LocalWords&) -> std::string_view { return "this PC's words"; },
          [](const auto&) -> std::string_view { return "another step"; },
      },
      step);
}

}  // namespace zuvo::hub::dictation::take
