#include "core/identity/session/account_epoch.h"

#include <cstdint>

#include "base/base64.h"
#include "base/utf.h"
#include "core/identity/session/session_binding.h"

namespace zuvo::core::identity {
namespace {

bool is_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A key text: 1 to `max` bytes of UTF-8, so that it can be written and read back.
bool key_text_ok(std::string_view text, std::size_t max) {
  return !text.empty() && text.size() <= max && base::is_valid_utf8(text);
}

void put_text(std::string& out, std::string_view text) {
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
}

void put_optional(std::string& out, const std::optional<std::string>& text) {
  out.push_back(text ? '\x01' : '\x00');
  if (text) put_text(out, *text);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::optional<std::string> raw(std::size_t n) {
    if (bytes_.size() - at_ < n) return std::nullopt;
    std::string out(bytes_.substr(at_, n));
    at_ += n;
    return out;
  }
  std::optional<std::string> text(std::size_t max) {
    const auto length = byte();
    if (!length || *length == 0 || *length > max) return std::nullopt;
    auto out = raw(*length);
    if (!out || !base::is_valid_utf8(*out)) return std::nullopt;
    return out;
  }
  // Flag 0: absent; flag 1: a text follows.
  std::optional<std::optional<std::string>> optional_text(std::size_t max) {
    const auto flag = byte();
    if (!flag || *flag > 1) return std::nullopt;
    if (*flag == 0) return std::optional<std::string>{};
    auto out = text(max);
    if (!out) return std::nullopt;
    return std::optional<std::string>(std::move(*out));
  }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::optional<LegacyRestoreKey> decode_legacy_bytes(std::string_view bytes) {
  Reader r(bytes);
  LegacyRestoreKey key;
  auto name_space = r.text(64);
  auto family = name_space ? r.text(32) : std::nullopt;
  auto record_id = family ? r.text(64) : std::nullopt;
  if (!record_id) return std::nullopt;
  key.name_space = std::move(*name_space);
  key.record_family = std::move(*family);
  key.record_id = std::move(*record_id);
  const auto tag = r.byte();
  if (!tag) return std::nullopt;
  switch (*tag) {
    case 0:
      break;
    case 1: {
      auto uuid = r.raw(16);
      if (!uuid) return std::nullopt;
      InstallationAnonymousBinding binding;
      for (std::size_t i = 0; i < 16; ++i) binding.installation_uuid.bytes[i] = static_cast<std::uint8_t>((*uuid)[i]);
      key.binding = binding;
      break;
    }
    case 2: {
      auto environment = r.text(32);
      auto subject = environment ? r.text(64) : std::nullopt;
      if (!subject) return std::nullopt;
      key.binding = VerifiedBinding{std::move(*environment), std::move(*subject)};
      break;
    }
    case 3: {
      auto subject = r.text(64);
      if (!subject) return std::nullopt;
      key.binding = ClearSubjectBinding{std::move(*subject)};
      break;
    }
    case 4: {
      auto digest = r.raw(32);
      if (!digest) return std::nullopt;
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex;
      for (const char c : *digest) {
        hex.push_back(kHex[static_cast<std::uint8_t>(c) >> 4]);
        hex.push_back(kHex[static_cast<std::uint8_t>(c) & 0x0f]);
      }
      key.binding = SubjectHashBinding{std::move(hex)};
      break;
    }
    default:
      return std::nullopt;
  }
  auto environment_binding = r.optional_text(128);
  if (!environment_binding) return std::nullopt;
  key.environment_binding = std::move(*environment_binding);
  auto kind_name = r.text(32);
  if (!kind_name) return std::nullopt;
  const auto kind = source_kind_from_name(*kind_name);
  if (!kind) return std::nullopt;
  key.source_kind = *kind;
  auto device_id = r.optional_text(64);
  if (!device_id) return std::nullopt;
  key.device_id = std::move(*device_id);
  if (!r.at_end()) return std::nullopt;
  return key;
}

}  // namespace

base::Status check_account_binding(const AccountBinding& binding) {
  if (const auto* verified = std::get_if<VerifiedBinding>(&binding)) {
    return check_account_scope(VerifiedScope{verified->environment, verified->backend_subject});
  }
  if (const auto* clear = std::get_if<ClearSubjectBinding>(&binding)) {
    if (!is_bounded_text(clear->subject, 64)) return base::fail("invalid_subject");
  }
  if (const auto* hashed = std::get_if<SubjectHashBinding>(&binding)) {
    if (!is_hex_digest(hashed->sha256)) return base::fail("invalid_subject_hash");
  }
  return base::ok();
}

AccountBinding binding_of(const SessionIdentity& identity) {
  if (const auto* verified = std::get_if<VerifiedScope>(&identity.account_scope)) {
    return VerifiedBinding{verified->environment, verified->backend_subject};
  }
  return InstallationAnonymousBinding{identity.installation_uuid};
}

base::Status validate_legacy_restore_key(const LegacyRestoreKey& key) {
  if (!key_text_ok(key.name_space, 64)) return base::fail("invalid_namespace");
  if (!key_text_ok(key.record_family, 32)) return base::fail("invalid_record_family");
  if (!key_text_ok(key.record_id, 64)) return base::fail("invalid_record_id");
  if (auto binding = check_account_binding(key.binding); !binding) return binding;
  if (key.environment_binding && !key_text_ok(*key.environment_binding, 128)) {
    return base::fail("invalid_environment_binding");
  }
  return check_source_origin(SourceOrigin{key.source_kind, key.device_id, std::nullopt, std::nullopt});
}

base::Result<std::string> encode_legacy_restore_key(const LegacyRestoreKey& key) {
  if (auto valid = validate_legacy_restore_key(key); !valid) return std::unexpected(valid.error());
  // Key texts must also be UTF-8 to decode again; the bounded ids above only check length.
  if (key.device_id && !base::is_valid_utf8(*key.device_id)) return base::fail("invalid_device_id");
  const auto* verified = std::get_if<VerifiedBinding>(&key.binding);
  if (verified && (!base::is_valid_utf8(verified->environment) || !base::is_valid_utf8(verified->backend_subject))) {
    return base::fail(!base::is_valid_utf8(verified->environment) ? "invalid_environment" : "invalid_backend_subject");
  }
  const auto* clear = std::get_if<ClearSubjectBinding>(&key.binding);
  if (clear && !base::is_valid_utf8(clear->subject)) return base::fail("invalid_subject");

  std::string out;
  put_text(out, key.name_space);
  put_text(out, key.record_family);
  put_text(out, key.record_id);
  out.push_back(static_cast<char>(key.binding.index()));
  std::visit(
      [&](const auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, InstallationAnonymousBinding>) {
          out.append(reinterpret_cast<const char*>(b.installation_uuid.bytes.data()), 16);
        } else if constexpr (std::is_same_v<B, VerifiedBinding>) {
          put_text(out, b.environment);
          put_text(out, b.backend_subject);
        } else if constexpr (std::is_same_v<B, ClearSubjectBinding>) {
          put_text(out, b.subject);
        } else if constexpr (std::is_same_v<B, SubjectHashBinding>) {
          for (std::size_t i = 0; i < 64; i += 2) {
            const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
            out.push_back(static_cast<char>(nibble(b.sha256[i]) * 16 + nibble(b.sha256[i + 1])));
          }
        }
      },
      key.binding);
  put_optional(out, key.environment_binding);
  put_text(out, source_kind_name(key.source_kind));
  put_optional(out, key.device_id);
  return std::string(kLegacyRestorePrefix) + base::base64_encode(out, base::Base64Alphabet::url_safe, false);
}

base::Result<AccountEpoch> parse_account_epoch(std::string_view text) {
  if (text.empty() || text.size() > 1024) return base::fail("invalid_account_epoch", "length out of range");
  if (text.starts_with(kSessionBindingPrefix)) {
    auto identity = parse_session_binding_text(text);
    if (!identity) return std::unexpected(identity.error());
    return AccountEpoch{std::move(*identity)};
  }
  if (text.starts_with(kLegacyRestorePrefix)) {
    auto bytes = base::base64_decode_to_string(text.substr(kLegacyRestorePrefix.size()),
                                               base::Base64Alphabet::url_safe, base::Base64Padding::none);
    if (!bytes) return base::fail("invalid_account_epoch", "not unpadded base64url");
    auto key = decode_legacy_bytes(*bytes);
    if (!key) return base::fail("invalid_account_epoch", "malformed restore key");
    if (auto valid = validate_legacy_restore_key(*key); !valid) return std::unexpected(valid.error());
    auto again = encode_legacy_restore_key(*key);
    if (!again || *again != text) return base::fail("invalid_account_epoch", "does not re-encode");
    return AccountEpoch{std::move(*key)};
  }
  return AccountEpoch{LegacyFreeText{std::string(text)}};
}

}  // namespace zuvo::core::identity
