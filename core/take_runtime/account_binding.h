#pragma once
// `Binding`: one synced account space (environment, account, domain) as the account-sync glue and
// "signed-out.json" keep it; its validity rule, its compact writer, its enrollment fingerprint
// (which names the binding's enrollment folder) and the checks made before that folder's
// enrollment store is opened. Pure and thread-safe, except that locating a store reads the
// folder's metadata.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/codec/codec.h"

namespace zuvo::core::take_runtime {

inline constexpr std::string_view kPersonalDomain = "personal-v1";

struct Binding {
  std::string environment;
  std::string account;
  std::string domain;
  static constexpr std::string_view record_name = "Binding";
  static constexpr bool object_only = true;
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{base::codec::field<&Binding::environment>("environment"),
                                            base::codec::field<&Binding::account>("account"),
                                            base::codec::field<&Binding::domain>("domain")};
  friend bool operator==(const Binding&, const Binding&) = default;
};

// 1 to 64 bytes of ASCII letters, digits, "-", ".", "/", ":", "_".
bool is_valid_binding_environment(std::string_view environment);
// The environment rule, a lower-case UUID text account and the domain "personal-v1".
bool is_valid_binding(const Binding& binding);

void write_binding_json(const Binding& binding, std::string& buffer);

// The valid bindings, in their given order; the others are dropped silently.
std::vector<Binding> keep_valid_signed_out_bindings(std::vector<Binding> bindings);

// The text of "signed-out.json" (a JSON array of binding objects) read with the codec's messages,
// then only its valid bindings in file order.
base::codec::CodecResult<std::vector<Binding>> read_signed_out_bindings(std::string_view text);

// The personal binding of a signed-in account, or none when the environment or account fails the rule.
std::optional<Binding> personal_binding(std::string_view environment, std::string_view account);

// SHA-256 of the compact array ["enrollment-v1",environment,account,domain], 64 lower-case hex
// characters. It is also the name of the binding's enrollment folder.
std::string enrollment_binding_fingerprint(const Binding& binding);

enum class BindingStoreOutcome : std::uint8_t { invalid_binding, store_missing, store_unreadable };

// The binding's enrollment folder and its metadata, as the enrollment store opener takes them.
struct BindingStoreFolder {
  std::filesystem::path path;
  std::filesystem::file_status status;
};

// Checks the binding (and a non-empty identity text), joins the base folder with the
// fingerprint and reads that folder's metadata: missing when it does not exist, unreadable on any
// other failure.
std::expected<BindingStoreFolder, BindingStoreOutcome> locate_binding_enrollment_store(
    const std::filesystem::path& base, const Binding& binding, std::string_view identity);

// Locates the store, then hands the folder to the opener (the account-sync glue's enrollment
// store opener, called as opener(folder, binding, identity), its further arguments bound by the
// caller) and answers what the opener answers.
template <class Opener>
auto open_binding_enrollment_store(const std::filesystem::path& base, const Binding& binding,
                                   std::string_view identity, Opener&& opener)
    -> std::expected<std::invoke_result_t<Opener, const BindingStoreFolder&, const Binding&, std::string_view>,
                     BindingStoreOutcome> {
  auto folder = locate_binding_enrollment_store(base, binding, identity);
  if (!folder) return std::unexpected(folder.error());
  return std::forward<Opener>(opener)(*folder, binding, identity);
}

}  // namespace zuvo::core::take_runtime
