#pragma once
// The "confirm it's you" form (`SignInConfirmView`, called `SignInConfirmSheet` where the sync
// view carries it) and its parts, and the hosted sign-in session's stored entry. Written as
// compact JSON, members in declared order, absent values as null. Pure values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec/codec.h"

namespace zuvo::hub::platform {

enum class SignInMethod : std::uint8_t { password, email_code, sign_in };

struct SignInOption {
  SignInMethod method = SignInMethod::password;
  std::string title;

  static constexpr std::string_view record_name = "SignInOption";
  static constexpr auto fields = std::tuple{base::codec::field<&SignInOption::method>("method"),
                                            base::codec::field<&SignInOption::title>("title")};
};

struct SignInButton {
  std::string title;
  bool enabled = false;
  bool primary = false;

  static constexpr std::string_view record_name = "SignInButton";
  static constexpr auto fields = std::tuple{base::codec::field<&SignInButton::title>("title"),
                                            base::codec::field<&SignInButton::enabled>("enabled"),
                                            base::codec::field<&SignInButton::primary>("primary")};
};

struct PasswordStep {
  std::string field;
  std::string forgot;
  std::optional<std::string> locked_line;

  static constexpr std::string_view record_name = "PasswordStep";
  static constexpr auto fields =
      std::tuple{base::codec::field<&PasswordStep::field>("field"), base::codec::field<&PasswordStep::forgot>("forgot"),
                 base::codec::field<&PasswordStep::locked_line>("lockedLine", base::codec::nullable)};
};

struct CodeStep {
  std::optional<std::string> sent_line;
  std::optional<std::string> note;
  std::string field;
  SignInButton send;

  static constexpr std::string_view record_name = "CodeStep";
  static constexpr auto fields =
      std::tuple{base::codec::field<&CodeStep::sent_line>("sentLine", base::codec::nullable),
                 base::codec::field<&CodeStep::note>("note", base::codec::nullable),
                 base::codec::field<&CodeStep::field>("field"), base::codec::field<&CodeStep::send>("send")};
};

struct SignInConfirmView {
  std::string title;
  std::string reason;
  bool loading = false;
  std::string checking;
  SignInMethod method = SignInMethod::password;
  std::optional<PasswordStep> password;
  std::optional<CodeStep> code;
  std::optional<std::string> sign_in;
  std::optional<std::string> refusal;
  std::optional<std::string> problem;
  std::vector<SignInOption> others;
  std::optional<SignInButton> primary;
  bool needs_typed = false;
  std::string cancel;
  bool busy = false;
  std::uint32_t password_clears = 0;
  std::uint32_t code_clears = 0;

  static constexpr std::string_view record_name = "SignInConfirmView";
  static constexpr auto fields = std::tuple{
      base::codec::field<&SignInConfirmView::title>("title"),
      base::codec::field<&SignInConfirmView::reason>("reason"),
      base::codec::field<&SignInConfirmView::loading>("loading"),
      base::codec::field<&SignInConfirmView::checking>("checking"),
      base::codec::field<&SignInConfirmView::method>("method"),
      base::codec::field<&SignInConfirmView::password>("password", base::codec::nullable),
      base::codec::field<&SignInConfirmView::code>("code", base::codec::nullable),
      base::codec::field<&SignInConfirmView::sign_in>("signIn", base::codec::nullable),
      base::codec::field<&SignInConfirmView::refusal>("refusal", base::codec::nullable),
      base::codec::field<&SignInConfirmView::problem>("problem", base::codec::nullable),
      base::codec::field<&SignInConfirmView::others>("others"),
      base::codec::field<&SignInConfirmView::primary>("primary", base::codec::nullable),
      base::codec::field<&SignInConfirmView::needs_typed>("needsTyped"),
      base::codec::field<&SignInConfirmView::cancel>("cancel"),
      base::codec::field<&SignInConfirmView::busy>("busy"),
      base::codec::field<&SignInConfirmView::password_clears>("passwordClears"),
      base::codec::field<&SignInConfirmView::code_clears>("codeClears")};
};
using SignInConfirmSheet = SignInConfirmView;

// Kept by the hosted sign-in session in its store under a key beginning "account-".
struct HostedSessionEntry {
  std::int32_t status = 0;
  std::optional<std::string> data;
  std::optional<std::string> generic;

  static constexpr std::string_view record_name = "HostedSessionEntry";
  static constexpr auto fields =
      std::tuple{base::codec::field<&HostedSessionEntry::status>("status"),
                 base::codec::field<&HostedSessionEntry::data>("data", base::codec::nullable),
                 base::codec::field<&HostedSessionEntry::generic>("generic", base::codec::nullable)};
};

}  // namespace zuvo::hub::platform

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::platform::SignInMethod> {
  static constexpr std::array<std::string_view, 3> spellings = {"password", "email_code", "sign_in"};
};

}  // namespace zuvo::base::codec
