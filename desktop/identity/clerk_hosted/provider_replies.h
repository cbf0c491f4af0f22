#pragma once
// Readers of the identity provider's successful replies. Replies are read as loose JSON: a
// member of the wrong type counts as absent, and unknown members are ignored. A reader fails
// with Malformed when a member it needs is missing. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "desktop/identity/clerk_hosted/provider_client.h"

namespace zuvo::desktop::identity {

struct SignInMethods {
  std::optional<std::int64_t> created_at{};
  std::optional<std::string> last_strategy{};
  std::vector<std::string> providers{};
  bool password_enabled = false;
  bool has_passkeys = false;
  friend bool operator==(const SignInMethods&, const SignInMethods&) = default;
};

struct EmailFactor {
  std::string email_address_id;
  std::string safe_identifier;
  friend bool operator==(const EmailFactor&, const EmailFactor&) = default;
};

struct VerificationState {
  bool complete = false;
  std::optional<EmailFactor> email_factor{};
  std::optional<std::int64_t> expire_at{};  // seconds since 1970
  friend bool operator==(const VerificationState&, const VerificationState&) = default;
};

// "response"."id", non-empty.
SignInResult<std::string> read_client_id(std::string_view body);
// "response"."url" of a "hosted_auth" object: an absolute https URL without user or password.
SignInResult<std::string> read_hosted_auth_url(std::string_view body);
// The active session `created_session_id` of a completion reply, as the new Credential.
SignInResult<Credential> read_signed_in_credential(std::string_view body, std::string_view created_session_id,
                                                   std::string_view client_token);
// "jwt", non-empty.
SignInResult<std::string> read_session_jwt(std::string_view body);
SignInResult<VerificationState> read_verification(std::string_view body);

// The user's primary address (else the first with an at sign), else the session's public identifier.
std::optional<std::string> read_account_email(const nlohmann::json& session);
// "user"."image_url" when the user has an image and it is a safe https URL of at most 2,048 bytes.
std::optional<std::string> read_picture_url(const nlohmann::json& session);
// Never fails: the empty record when the session or its user is missing.
SignInMethods read_sign_in_methods(std::string_view body, std::string_view session_id);
// The "provider" of a verified external account.
std::optional<std::string> read_external_provider(const nlohmann::json& external_account);

// The strategy to show for a sign-in, or none when it cannot be told.
std::optional<std::string> sign_in_strategy(const SignInMethods& methods);
// "Signed in with Google", ..., or "Signed in".
std::string sign_in_way_text(const std::optional<std::string>& strategy);

}  // namespace zuvo::desktop::identity
