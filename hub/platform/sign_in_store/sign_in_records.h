#pragma once
// The JSON inside the sign-in store's two entries: `Credential` (entry "session", the signed-in
// session) and `Pending` (entry "pending", a browser sign-in begun and not finished). Keys are
// PascalCase; unknown keys are skipped. The store protects the text; these only read and write it.
// Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/codec/codec.h"
#include "core/records/or_null.h"

namespace zuvo::hub::platform {

struct Credential {
  std::string device_token;
  std::string client_id;
  std::string session_id;
  std::string provider_subject;
  core::records::OrNull<std::string> email{};
  core::records::OrNull<std::string> image_url{};
  core::records::OrNull<std::string> account_id{};
  // The identity service's strategy name, as it spelled it.
  core::records::OrNull<std::string> sign_in_way{};
  // The account for which the developer check last passed.
  core::records::OrNull<std::string> developer_account{};

  static constexpr std::string_view record_name = "Credential";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Credential::device_token>("DeviceToken"),
      base::codec::field<&Credential::client_id>("ClientId"),
      base::codec::field<&Credential::session_id>("SessionId"),
      base::codec::field<&Credential::provider_subject>("ProviderSubject"),
      base::codec::field<&Credential::email>("Email", base::codec::defaulted),
      base::codec::field<&Credential::image_url>("ImageUrl", base::codec::defaulted),
      base::codec::field<&Credential::account_id>("AccountId", base::codec::defaulted),
      base::codec::field<&Credential::sign_in_way>("SignInWay", base::codec::defaulted),
      base::codec::field<&Credential::developer_account>("DeveloperAccount", base::codec::defaulted)};
  friend bool operator==(const Credential&, const Credential&) = default;
};

struct Pending {
  std::string state;     // 32 random bytes, unpadded URL-safe Base64
  std::string verifier;  // the proof-key verifier, made the same way
  std::int64_t created_at = 0;  // seconds since 1970; lapses 900 s later
  std::string device_token;
  std::string client_id;

  static constexpr std::string_view record_name = "Pending";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Pending::state>("State"), base::codec::field<&Pending::verifier>("Verifier"),
      base::codec::field<&Pending::created_at>("CreatedAt"), base::codec::field<&Pending::device_token>("DeviceToken"),
      base::codec::field<&Pending::client_id>("ClientId")};
  friend bool operator==(const Pending&, const Pending&) = default;
};

// One entry's bytes in; the record or the reader's error (whole text, white space around it).
base::codec::CodecResult<Credential> read_credential(std::string_view bytes);
base::codec::CodecResult<Pending> read_pending(std::string_view bytes);
// Compact JSON, every key in declaration order, empty optionals as null.
std::string write_credential(const Credential& credential);
std::string write_pending(const Pending& pending);

// The sign-in view's line for a strategy name: "Signed in with Google", …, or "Signed in" for an
// absent, empty or unknown name.
std::string sign_in_way_line(const std::optional<std::string>& sign_in_way);

}  // namespace zuvo::hub::platform
