#include "hub/platform/sign_in_store/sign_in_records.h"

#include <array>
#include <utility>

namespace zuvo::hub::platform {

namespace codec = base::codec;

codec::CodecResult<Credential> read_credential(std::string_view bytes) {
  return codec::json_from_slice_record<Credential>(bytes);
}

codec::CodecResult<Pending> read_pending(std::string_view bytes) { return codec::json_from_slice_record<Pending>(bytes); }

std::string write_credential(const Credential& credential) { return codec::write_json(credential); }

std::string write_pending(const Pending& pending) { return codec::write_json(pending); }

std::string sign_in_way_line(const std::optional<std::string>& sign_in_way) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kShown = {{
      {"saml", "your company account"},
      {"enterprise_sso", "your company account"},
      {"email_code", "email"},
      {"email_link", "email"},
      {"password", "a password"},
      {"passkey", "a passkey"},
      {"google", "Google"},
      {"github", "GitHub"},
      {"microsoft", "Microsoft"},
      {"apple", "Apple"},
      {"facebook", "Facebook"},
  }};
  if (!sign_in_way) return "Signed in";
  std::string_view name = *sign_in_way;
  // "oauth_token_" is tried first: it also starts with "oauth_".
  for (std::string_view prefix : {std::string_view("oauth_token_"), std::string_view("oauth_")}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  for (const auto& [strategy, shown] : kShown) {
    if (strategy == name) return "Signed in with " + std::string(shown);
  }
  return "Signed in";
}

}  // namespace zuvo::hub::platform
