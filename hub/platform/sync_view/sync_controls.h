#pragma once
// The controls of the account-sync screens: what a button asks for (`SyncAction`), one button
// (`SyncButton`) and one item of the next-steps list (`SyncStep`, tagged by `kind` first), plus
// the side of the device-join card (`JoinSide`). Written as compact JSON, members in declared
// order, never left out; never read back. Pure values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/codec/codec.h"

namespace zuvo::hub::platform {

enum class SyncAction : std::uint8_t {
  codes_match,
  codes_differ,
  ask_again,
  copy_request,
  review,
  approve,
  deny,
  close,
  approve_reset,
  deny_reset,
  review_reset,
  confirm_identity,
  open_account,
  use_recovery_key,
  compare_code,
};

enum class JoinSide : std::uint8_t { approving, joining, reset };

struct SyncButton {
  std::string title;
  SyncAction action = SyncAction::close;
  bool primary = false;
  bool enabled = false;
  std::optional<std::string> help;
  // When set, pressing copies this text and does nothing else.
  std::optional<std::string> copy;

  static constexpr std::string_view record_name = "SyncButton";
  static constexpr auto fields = std::tuple{
      base::codec::field<&SyncButton::title>("title"),     base::codec::field<&SyncButton::action>("action"),
      base::codec::field<&SyncButton::primary>("primary"), base::codec::field<&SyncButton::enabled>("enabled"),
      base::codec::field<&SyncButton::help>("help", base::codec::nullable),
      base::codec::field<&SyncButton::copy>("copy", base::codec::nullable)};
};

// A line of text with a spinner when busy.
struct SyncLine {
  std::string text;
  bool busy = false;
  std::optional<std::string> help;
  static constexpr std::string_view record_name = "SyncLine";
  static constexpr auto fields =
      std::tuple{base::codec::field<&SyncLine::text>("text"), base::codec::field<&SyncLine::busy>("busy"),
                 base::codec::field<&SyncLine::help>("help", base::codec::nullable)};
};
// A comparison code: groups joined by "-".
struct SyncCode {
  std::string code;
  static constexpr std::string_view record_name = "SyncCode";
  static constexpr auto fields = std::tuple{base::codec::field<&SyncCode::code>("code")};
};
// A row of buttons, each pressed with no attempt.
struct SyncButtons {
  std::vector<SyncButton> buttons;
  static constexpr std::string_view record_name = "SyncButtons";
  static constexpr auto fields = std::tuple{base::codec::field<&SyncButtons::buttons>("buttons")};
};
// A line and one button performed with this attempt.
struct SyncRequest {
  std::string text;
  std::string attempt;
  SyncButton button;
  static constexpr std::string_view record_name = "SyncRequest";
  static constexpr auto fields =
      std::tuple{base::codec::field<&SyncRequest::text>("text"), base::codec::field<&SyncRequest::attempt>("attempt"),
                 base::codec::field<&SyncRequest::button>("button")};
};
// A line and one button performed with no attempt.
struct SyncReset {
  std::string text;
  SyncButton button;
  static constexpr std::string_view record_name = "SyncReset";
  static constexpr auto fields =
      std::tuple{base::codec::field<&SyncReset::text>("text"), base::codec::field<&SyncReset::button>("button")};
};

struct SyncStep {
  // Alternatives in the order of their `kind` names: "line", "code", "buttons", "request", "reset".
  std::variant<SyncLine, SyncCode, SyncButtons, SyncRequest, SyncReset> step;
};

std::string_view sync_step_kind(const SyncStep& s);

}  // namespace zuvo::hub::platform

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::platform::SyncAction> {
  static constexpr std::array<std::string_view, 15> spellings = {
      "codes_match",   "codes_differ", "ask_again",        "copy_request",    "review",
      "approve",       "deny",         "close",            "approve_reset",   "deny_reset",
      "review_reset",  "confirm_identity", "open_account", "use_recovery_key", "compare_code"};
};

template <>
struct EnumTraits<hub::platform::JoinSide> {
  static constexpr std::array<std::string_view, 3> spellings = {"approving", "joining", "reset"};
};

// `kind` first, then the step's own members; write only.
template <>
struct Codec<hub::platform::SyncStep> {
  static void write(JsonWriter& w, const hub::platform::SyncStep& v);
};

}  // namespace zuvo::base::codec
