#pragma once
// SignInError: how a sign-in step failed. The provider client produces SessionRejected,
// Malformed, Provider and Network; the sign-in record produces Refused; the account session
// exchange produces CompanyAccount and NotAdopted. The hub maps them to command errors.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::desktop::identity {

enum class SignInRefusal { finishing, signed_in, superseded, no_match, storage, other_account };
std::string_view refusal_name(SignInRefusal refusal);  // "finishing", "signed_in", ...

struct SignInError {
  enum class Kind { session_rejected, malformed, provider, network, refused, company_account, not_adopted };

  Kind kind = Kind::malformed;
  std::uint16_t status = 0;         // Provider
  std::vector<std::string> codes{};  // Provider: the reply's error codes in order
  std::string network{};             // Network: the transport's error text
  SignInRefusal refusal = SignInRefusal::no_match;  // Refused

  static SignInError session_rejected() { return {Kind::session_rejected}; }
  static SignInError malformed() { return {Kind::malformed}; }
  static SignInError provider(std::uint16_t status, std::vector<std::string> codes) {
    return {Kind::provider, status, std::move(codes)};
  }
  static SignInError network_error(std::string text) { return {Kind::network, 0, {}, std::move(text)}; }
  static SignInError refused(SignInRefusal why) { return {Kind::refused, 0, {}, {}, why}; }

  friend bool operator==(const SignInError&, const SignInError&) = default;
};

template <class T>
using SignInResult = std::expected<T, SignInError>;

}  // namespace zuvo::desktop::identity
