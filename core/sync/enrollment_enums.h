#pragma once
// Unit enumerations of the enrollment, recovery and step-up records, with their JSON spellings
// in variant order (the order of "unknown variant" lists). Read and written by the record codec's
// enumeration rule: the spelling as a string, or a one-member object {"<spelling>": null}.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::sync {

enum class EnrollmentKind : std::uint8_t { bootstrap, trusted_device, recovery, web_password, server_custody };
enum class EnrollmentAccess : std::uint8_t { read, write };
enum class EnrollmentClientKind : std::uint8_t { browser, app };
enum class RecoveryBackupTaskKind : std::uint8_t { bootstrap, rotation };
enum class EnrollmentConfirmationKind : std::uint8_t {
  fingerprint_matches,
  self_roundtrip,
  recovery_roundtrip,
  opened_roundtrip,
};
enum class OfferConsentRole : std::uint8_t { candidate, approver };
enum class StepUpAction : std::uint8_t { recovery_reveal, e2ee_off, password_change, device_approve, key_rotation };
enum class StepUpMethod : std::uint8_t { password, email_code, sign_in };
enum class TurnOnJournal : std::uint8_t { none, begun, rotating, activated };

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::sync::EnrollmentKind> {
  static constexpr std::array<std::string_view, 5> spellings = {"bootstrap", "trusted_device", "recovery",
                                                                "web_password", "server_custody"};
};
template <>
struct EnumTraits<core::sync::EnrollmentAccess> {
  static constexpr std::array<std::string_view, 2> spellings = {"read", "write"};
};
template <>
struct EnumTraits<core::sync::EnrollmentClientKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"browser", "app"};
};
template <>
struct EnumTraits<core::sync::RecoveryBackupTaskKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"bootstrap", "rotation"};
};
template <>
struct EnumTraits<core::sync::EnrollmentConfirmationKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"fingerprint_matches", "self_roundtrip",
                                                                "recovery_roundtrip", "opened_roundtrip"};
};
template <>
struct EnumTraits<core::sync::OfferConsentRole> {
  static constexpr std::array<std::string_view, 2> spellings = {"candidate", "approver"};
};
template <>
struct EnumTraits<core::sync::StepUpAction> {
  static constexpr std::array<std::string_view, 5> spellings = {"recovery_reveal", "e2ee_off", "password_change",
                                                                "device_approve", "key_rotation"};
};
template <>
struct EnumTraits<core::sync::StepUpMethod> {
  static constexpr std::array<std::string_view, 3> spellings = {"password", "email_code", "sign_in"};
};
template <>
struct EnumTraits<core::sync::TurnOnJournal> {
  static constexpr std::array<std::string_view, 4> spellings = {"none", "begun", "rotating", "activated"};
};

}  // namespace zuvo::base::codec
