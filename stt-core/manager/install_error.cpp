#include "stt-core/manager/install_error.h"

#include <fmt/format.h>

namespace zuvo::stt_core::manager {

std::string_view InstallError::kind() const {
  switch (variant) {
    case Variant::UnknownModel:
    case Variant::NoManifestEntry:
      return "ModelMissing";
    case Variant::LicenseNotAccepted:
      return "LicenseNotAccepted";
    case Variant::HashMismatch:
      return "HashMismatch";
    case Variant::Http:
    case Variant::Archive:
    case Variant::Io:
      return "Io";
    case Variant::ManifestParse:
      return "InvalidArgument";
  }
  return "Io";
}

InstallError InstallError::unknown_model(std::string_view id) {
  return {Variant::UnknownModel, fmt::format("unknown model: {}", id)};
}
InstallError InstallError::no_manifest_entry(std::string_view id, std::string_view platform) {
  return {Variant::NoManifestEntry, fmt::format("no mirror manifest entry for {} on {}", id, platform)};
}
InstallError InstallError::license_not_accepted(std::string_view id, std::string_view license) {
  return {Variant::LicenseNotAccepted,
          fmt::format("license not accepted for {} ({}) \u2014 pass acceptedLicenses", id, license)};
}
InstallError InstallError::hash_mismatch(std::string_view subject, std::string_view expected,
                                         std::string_view actual) {
  return {Variant::HashMismatch,
          fmt::format("sha256 mismatch for {}: expected {}, got {}", subject, expected, actual)};
}
InstallError InstallError::http(std::string_view url, std::string_view message) {
  return {Variant::Http, fmt::format("http error fetching {}: {}", url, message)};
}
InstallError InstallError::archive(std::string_view name, std::string_view message) {
  return {Variant::Archive, fmt::format("archive error for {}: {}", name, message)};
}
InstallError InstallError::io(std::string_view system_text) {
  return {Variant::Io, std::string(system_text)};
}
InstallError InstallError::manifest_parse(std::string_view reason) {
  return {Variant::ManifestParse, fmt::format("manifest parse error: {}", reason)};
}

}  // namespace zuvo::stt_core::manager
