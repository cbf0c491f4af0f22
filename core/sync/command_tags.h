#pragma once
// The variants of the sync core's tagged commands and of the semantic field value, as unit
// enumerations with their JSON spellings in variant order. The tag of an envelope reads by the
// enumeration rule; the envelopes themselves are in commands.h and field_value.h.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::sync {

enum class EnrollmentCommandTag : std::uint8_t {
  retire_expired,  // also read as "retire-expired"
  status,
  backup,
  reserve,
  context,
  offer,
  consent,
  stage,
  approve,
  ack,
  challenge,
  recovery_prove,
  activate,
  request,
  pending,
  devices,
  revoke,
  web_password_status,
  web_password_rewrap,
  protection_status,
  protection_deposit,
  protection_enable_begin,
  protection_enable_cancel,
  protection_disable,
  password_status,
  password_prepare,
  password_verify,
  password_set,
  password_clear,
  password_reset_code,
  password_reset_begin,
  password_reset_status,
  password_reset_pending,
  password_reset_approve,
  password_reset_deny,
  stepup_status,
  stepup_code_send,
  stepup_confirm,
};
enum class ResetCommandTag : std::uint8_t { challenge, authorize, commit, context };
enum class FreshRecoveryCommandTag : std::uint8_t { challenge, authorize, context, prove };
enum class RotationCommandTag : std::uint8_t { begin, context, stage, activate, current_bundle };
enum class ReconcileCommandTag : std::uint8_t { checkpoint, incarnate };
enum class FieldValueState : std::uint8_t { inherit, value };

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::sync::EnrollmentCommandTag> {
  static constexpr std::array<std::string_view, 38> spellings = {
      "retire_expired",         "status",
      "backup",                 "reserve",
      "context",                "offer",
      "consent",                "stage",
      "approve",                "ack",
      "challenge",              "recovery_prove",
      "activate",               "request",
      "pending",                "devices",
      "revoke",                 "web_password_status",
      "web_password_rewrap",    "protection_status",
      "protection_deposit",     "protection_enable_begin",
      "protection_enable_cancel", "protection_disable",
      "password_status",        "password_prepare",
      "password_verify",        "password_set",
      "password_clear",         "password_reset_code",
      "password_reset_begin",   "password_reset_status",
      "password_reset_pending", "password_reset_approve",
      "password_reset_deny",    "stepup_status",
      "stepup_code_send",       "stepup_confirm"};
  // Messages list the hyphenated alias first.
  static constexpr std::array<std::string_view, 39> listed = [] {
    std::array<std::string_view, 39> l{};
    l[0] = "retire-expired";
    for (std::size_t i = 0; i < spellings.size(); ++i) l[i + 1] = spellings[i];
    return l;
  }();
  static constexpr std::array<EnumAlias, 1> aliases = {EnumAlias{"retire-expired", 0}};
};
template <>
struct EnumTraits<core::sync::ResetCommandTag> {
  static constexpr std::array<std::string_view, 4> spellings = {"challenge", "authorize", "commit", "context"};
};
template <>
struct EnumTraits<core::sync::FreshRecoveryCommandTag> {
  static constexpr std::array<std::string_view, 4> spellings = {"challenge", "authorize", "context", "prove"};
};
template <>
struct EnumTraits<core::sync::RotationCommandTag> {
  static constexpr std::array<std::string_view, 5> spellings = {"begin", "context", "stage", "activate",
                                                                "current-bundle"};
};
template <>
struct EnumTraits<core::sync::ReconcileCommandTag> {
  static constexpr std::array<std::string_view, 2> spellings = {"checkpoint", "incarnate"};
};
template <>
struct EnumTraits<core::sync::FieldValueState> {
  static constexpr std::array<std::string_view, 2> spellings = {"inherit", "value"};
};

}  // namespace zuvo::base::codec
