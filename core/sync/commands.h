#pragma once
// The five tagged commands of the sync core, as journaled in pending actions and repair tasks:
// {"action": <tag>, "body": <the variant's record>} or ["<tag>", <body>]. Variants without a
// body leave "body" out (or hold null). The one-field and empty bodies are declared here; bodies
// whose records are not declared yet are `HeldRecord`s named after their record.

#include <string>
#include <variant>
#include <vector>

#include "base/codec/codec.h"
#include "base/codec/tagged.h"
#include "core/sync/command_tags.h"
#include "core/sync/counter.h"
#include "core/sync/held_record.h"

namespace zuvo::core::sync {


// A one-field body declared inside its command: object form only.
#define ZUVO_SYNC_ONE_FIELD_BODY(Type, Name, Member, MemberType)                        \
  struct Type {                                                                         \
    MemberType Member{};                                                                \
    static constexpr std::string_view record_name = Name;                               \
    static constexpr bool struct_variant = true;                                        \
    static constexpr bool object_only = true;                                           \
    static constexpr auto fields = std::tuple{base::codec::field<&Type::Member>(#Member)};    \
    friend bool operator==(const Type&, const Type&) = default;                         \
  }

ZUVO_SYNC_ONE_FIELD_BODY(EnrollmentStatusBody, "EnrollmentCommand::Status", device_id, std::string);
ZUVO_SYNC_ONE_FIELD_BODY(ResetCommitBody, "ResetCommand::Commit", acknowledgement, std::string);
ZUVO_SYNC_ONE_FIELD_BODY(FreshRecoveryProveBody, "FreshRecoveryCommand::Prove", signature, std::string);
ZUVO_SYNC_ONE_FIELD_BODY(RotationActivateBody, "RotationCommand::Activate", manifest_digest, std::string);
ZUVO_SYNC_ONE_FIELD_BODY(RotationCurrentBundleBody, "RotationCommand::CurrentBundle", expected_bundle_revision,
                         Counter);

#undef ZUVO_SYNC_ONE_FIELD_BODY

// The body record without members ("authorize" and "context" of ResetCommand): {} only.
template <RecordName Name>
struct EmptyBody {
  static constexpr std::string_view record_name = Name.view();
  static constexpr bool struct_variant = true;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple<>{};
  friend bool operator==(const EmptyBody&, const EmptyBody&) = default;
};

struct ReconcileIncarnateBody {
  std::string checkpoint_id;
  std::string checkpoint_digest;
  std::string new_actor_id;
  std::string intent_id;
  static constexpr std::string_view record_name = "ReconcileCommand::Incarnate";
  static constexpr bool struct_variant = true;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{base::codec::field<&ReconcileIncarnateBody::checkpoint_id>("checkpoint_id"),
                                            base::codec::field<&ReconcileIncarnateBody::checkpoint_digest>("checkpoint_digest"),
                                            base::codec::field<&ReconcileIncarnateBody::new_actor_id>("new_actor_id"),
                                            base::codec::field<&ReconcileIncarnateBody::intent_id>("intent_id")};
  friend bool operator==(const ReconcileIncarnateBody&, const ReconcileIncarnateBody&) = default;
};

struct ReconcileCheckpointBody {
  std::vector<HeldRecord<"PendingDescriptor">> pending;
  static constexpr std::string_view record_name = "ReconcileCommand::Checkpoint";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{base::codec::field<&ReconcileCheckpointBody::pending>("pending")};
  friend bool operator==(const ReconcileCheckpointBody&, const ReconcileCheckpointBody&) = default;
};

using base::codec::NoContent;

struct EnrollmentCommand {
  using Tag = EnrollmentCommandTag;
  std::variant<NoContent,                                   // retire_expired
               EnrollmentStatusBody,                        // status
               HeldRecord<"RecoveryBackupRequest">,         // backup
               HeldRecord<"EnrollmentReservation">,         // reserve
               NoContent,                                   // context
               HeldRecord<"EnrollmentPublicOffer">,         // offer
               HeldRecord<"SignedOfferConsent">,            // consent
               HeldRecord<"EnrollmentStage">,               // stage
               HeldRecord<"EnrollmentConfirmation">,        // approve
               HeldRecord<"EnrollmentConfirmation">,        // ack
               NoContent,                                   // challenge
               HeldRecord<"EnrollmentRecoveryProof">,       // recovery_prove
               NoContent,                                   // activate
               HeldRecord<"EnrollmentPublishedRequest">,    // request
               HeldRecord<"EnrollmentPendingQuery">,        // pending
               NoContent,                                   // devices
               HeldRecord<"EnrollmentRevokeRequest">,       // revoke
               NoContent,                                   // web_password_status
               HeldRecord<"WebPasswordRewrapRequest">,      // web_password_rewrap
               NoContent,                                   // protection_status
               HeldRecord<"ProtectionDepositRequest">,      // protection_deposit
               HeldRecord<"ProtectionExpected">,            // protection_enable_begin
               HeldRecord<"ProtectionCancel">,              // protection_enable_cancel
               HeldRecord<"ProtectionDisableRequest">,      // protection_disable
               NoContent,                                   // password_status
               NoContent,                                   // password_prepare
               HeldRecord<"PasswordVerifyRequest">,         // password_verify
               HeldRecord<"PasswordSetRequest">,            // password_set
               NoContent,                                   // password_clear
               NoContent,                                   // password_reset_code
               HeldRecord<"PasswordResetBeginRequest">,     // password_reset_begin
               HeldRecord<"PasswordResetRef">,              // password_reset_status
               NoContent,                                   // password_reset_pending
               HeldRecord<"PasswordResetApproveRequest">,   // password_reset_approve
               HeldRecord<"PasswordResetRef">,              // password_reset_deny
               NoContent,                                   // stepup_status
               HeldRecord<"StepUpCodeSend">,                // stepup_code_send
               HeldRecord<"StepUpConfirm">>                 // stepup_confirm
      content;
  static constexpr base::codec::EnvelopeSpec envelope{"EnrollmentCommand", "action", "body"};
  friend bool operator==(const EnrollmentCommand&, const EnrollmentCommand&) = default;
};

struct ResetCommand {
  using Tag = ResetCommandTag;
  std::variant<HeldRecord<"ResetRequest">, EmptyBody<"ResetCommand::Authorize">, ResetCommitBody,
               EmptyBody<"ResetCommand::Context">>
      content;
  static constexpr base::codec::EnvelopeSpec envelope{"ResetCommand", "action", "body"};
  friend bool operator==(const ResetCommand&, const ResetCommand&) = default;
};

struct FreshRecoveryCommand {
  using Tag = FreshRecoveryCommandTag;
  std::variant<HeldRecord<"FreshRecoveryRequest">, NoContent, NoContent, FreshRecoveryProveBody> content;
  static constexpr base::codec::EnvelopeSpec envelope{"FreshRecoveryCommand", "action", "body"};
  friend bool operator==(const FreshRecoveryCommand&, const FreshRecoveryCommand&) = default;
};

struct RotationCommand {
  using Tag = RotationCommandTag;
  std::variant<HeldRecord<"RotationBegin">, NoContent, HeldRecord<"RotationStage">, RotationActivateBody,
               RotationCurrentBundleBody>
      content;
  static constexpr base::codec::EnvelopeSpec envelope{"RotationCommand", "action", "body"};
  friend bool operator==(const RotationCommand&, const RotationCommand&) = default;
};

struct ReconcileCommand {
  using Tag = ReconcileCommandTag;
  std::variant<ReconcileCheckpointBody, ReconcileIncarnateBody> content;
  static constexpr base::codec::EnvelopeSpec envelope{"ReconcileCommand", "action", "body"};
  friend bool operator==(const ReconcileCommand&, const ReconcileCommand&) = default;
};

}  // namespace zuvo::core::sync
