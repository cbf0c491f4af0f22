#pragma once
// The error value of model installation: its variant, its display text and the
// envelope kind the exports answer with it.

#include <expected>
#include <string>
#include <string_view>

namespace zuvo::stt_core::manager {

struct InstallError {
  enum class Variant {
    UnknownModel,
    NoManifestEntry,
    LicenseNotAccepted,
    HashMismatch,
    Http,
    Archive,
    Io,
    ManifestParse,
  };
  Variant variant;
  std::string message;

  // "ModelMissing", "LicenseNotAccepted", "HashMismatch", "Io" or "InvalidArgument".
  std::string_view kind() const;

  static InstallError unknown_model(std::string_view id);
  static InstallError no_manifest_entry(std::string_view id, std::string_view platform);
  static InstallError license_not_accepted(std::string_view id, std::string_view license);
  static InstallError hash_mismatch(std::string_view subject, std::string_view expected,
                                    std::string_view actual);
  static InstallError http(std::string_view url, std::string_view message);
  static InstallError archive(std::string_view name, std::string_view message);
  static InstallError io(std::string_view system_text);
  static InstallError manifest_parse(std::string_view reason);
};

template <class T>
using InstallResult = std::expected<T, InstallError>;

}  // namespace zuvo::stt_core::manager
