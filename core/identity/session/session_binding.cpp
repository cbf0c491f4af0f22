#include "core/identity/session/session_binding.h"

#include <cstdint>

#include "base/base64.h"
#include "base/utf.h"

namespace zuvo::core::identity {
namespace {

base::Result<std::string> read_text(std::string_view bytes, std::size_t& at, std::size_t max) {
  if (at >= bytes.size()) return base::fail("invalid_account_epoch", "missing length");
  const std::size_t length = static_cast<std::uint8_t>(bytes[at++]);
  if (length == 0 || length > max || bytes.size() - at < length) {
    return base::fail("invalid_account_epoch", "text length out of range");
  }
  std::string text(bytes.substr(at, length));
  at += length;
  if (!base::is_valid_utf8(text)) return base::fail("invalid_account_epoch", "text is not UTF-8");
  return text;
}

}  // namespace

std::string session_binding_bytes(const SessionIdentity& identity) {
  std::string out;
  const auto* verified = std::get_if<VerifiedScope>(&identity.account_scope);
  out.push_back(verified == nullptr ? '\x00' : '\x01');
  out.append(reinterpret_cast<const char*>(identity.installation_uuid.bytes.data()), 16);
  if (verified != nullptr) {
    out.push_back(static_cast<char>(verified->environment.size()));
    out.append(verified->environment);
    out.push_back(static_cast<char>(verified->backend_subject.size()));
    out.append(verified->backend_subject);
  }
  for (int shift = 56; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((identity.generation >> shift) & 0xff));
  }
  return out;
}

std::string session_binding_text(const SessionIdentity& identity) {
  return std::string(kSessionBindingPrefix) +
         base::base64_encode(session_binding_bytes(identity), base::Base64Alphabet::url_safe, false);
}

base::Result<SessionIdentity> parse_session_binding_text(std::string_view text) {
  if (!text.starts_with(kSessionBindingPrefix)) return base::fail("invalid_account_epoch", "no tse1: prefix");
  auto decoded = base::base64_decode_to_string(text.substr(kSessionBindingPrefix.size()),
                                               base::Base64Alphabet::url_safe, base::Base64Padding::none);
  if (!decoded) return base::fail("invalid_account_epoch", "not unpadded base64url");
  const std::string_view bytes = *decoded;
  if (bytes.size() < 17) return base::fail("invalid_account_epoch", "too short");
  const auto tag = static_cast<std::uint8_t>(bytes[0]);
  if (tag > 1) return base::fail("invalid_account_epoch", "unknown tag");
  SessionIdentity identity;
  for (std::size_t i = 0; i < 16; ++i) identity.installation_uuid.bytes[i] = static_cast<std::uint8_t>(bytes[1 + i]);
  std::size_t at = 17;
  if (tag == 1) {
    auto environment = read_text(bytes, at, 32);
    if (!environment) return std::unexpected(environment.error());
    auto subject = read_text(bytes, at, 64);
    if (!subject) return std::unexpected(subject.error());
    identity.account_scope = VerifiedScope{std::move(*environment), std::move(*subject)};
  }
  if (bytes.size() - at != 8) return base::fail("invalid_account_epoch", "generation is not 8 bytes");
  std::uint64_t generation = 0;
  for (std::size_t i = 0; i < 8; ++i) generation = (generation << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  identity.generation = generation;
  if (auto checked = check_account_scope(identity.account_scope); !checked) return std::unexpected(checked.error());
  if (session_binding_text(identity) != text) return base::fail("invalid_account_epoch", "does not re-encode");
  return identity;
}

}  // namespace zuvo::core::identity
