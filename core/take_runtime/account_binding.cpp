#include "core/take_runtime/account_binding.h"

#include <system_error>

#include "base/digest.h"
#include "core/identity/token_session/token_binding.h"

namespace zuvo::core::take_runtime {

bool is_valid_binding_environment(std::string_view environment) {
  if (environment.empty() || environment.size() > 64) return false;
  for (char c : environment) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_valid_binding(const Binding& binding) {
  return is_valid_binding_environment(binding.environment) && identity::sync_is_uuid_text(binding.account) &&
         binding.domain == kPersonalDomain;
}

void write_binding_json(const Binding& binding, std::string& buffer) { base::codec::write_json_to(buffer, binding); }

std::vector<Binding> keep_valid_signed_out_bindings(std::vector<Binding> bindings) {
  std::erase_if(bindings, [](const Binding& b) { return !is_valid_binding(b); });
  return bindings;
}

base::codec::CodecResult<std::vector<Binding>> read_signed_out_bindings(std::string_view text) {
  auto read = base::codec::read_json_text<std::vector<Binding>>(text);
  if (!read) return read;
  return keep_valid_signed_out_bindings(std::move(*read));
}

std::optional<Binding> personal_binding(std::string_view environment, std::string_view account) {
  if (!is_valid_binding_environment(environment) || !identity::sync_is_uuid_text(account)) return std::nullopt;
  return Binding{std::string(environment), std::string(account), std::string(kPersonalDomain)};
}

std::string enrollment_binding_fingerprint(const Binding& binding) {
  std::string text = "[";
  base::codec::append_json_string(text, "enrollment-v1");
  for (const std::string* part : {&binding.environment, &binding.account, &binding.domain}) {
    text += ',';
    base::codec::append_json_string(text, *part);
  }
  text += ']';
  return base::sha256_hex(text);
}

std::expected<BindingStoreFolder, BindingStoreOutcome> locate_binding_enrollment_store(
    const std::filesystem::path& base, const Binding& binding, std::string_view identity) {
  if (!is_valid_binding(binding) || identity.empty()) return std::unexpected(BindingStoreOutcome::invalid_binding);
  BindingStoreFolder folder{base / enrollment_binding_fingerprint(binding), {}};
  std::error_code ec;
  folder.status = std::filesystem::status(folder.path, ec);
  if (ec) {
    return std::unexpected(ec == std::errc::no_such_file_or_directory ? BindingStoreOutcome::store_missing
                                                                      : BindingStoreOutcome::store_unreadable);
  }
  return folder;
}

}  // namespace zuvo::core::take_runtime
