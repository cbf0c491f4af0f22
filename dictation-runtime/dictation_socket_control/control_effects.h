#pragma once
// What a realtime connection's control asks its driver to do (effects, each with an id), what
// the driver reports back (effect results) and the notices that cancel or acknowledge. Plain
// values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/secret.h"
#include "dictation-runtime/dictation_socket_control/session_binding.h"
#include "dictation-runtime/dictation_socket_control/take_record.h"
#include "dictation-runtime/dictation_socket_control/transport_failure.h"

namespace zuvo::dictation_runtime {

enum class EffectKind : std::uint8_t {
  ResolveSession,
  RequestCredential,
  OpenSocket,
  SendPing,
  SendCredential,
  AttachTake,
  RecordAdmission,
  SendAudio,
  DeliverMessage,
};

// The data handed to the driver, one per kind.
namespace effect {
struct ResolveSession {
  SessionBinding binding;
  std::string host_origin;
  bool interactive = false;
};
struct RequestCredential {
  SessionBinding binding;
  std::string host_origin;
  std::uint64_t last_credential_sequence = 0;
};
struct OpenSocket {
  std::string url;
  base::SecretString authorization = base::SecretString();  // "Bearer " + token
  std::optional<std::string> build_channel;  // the `Zuvo-Build-Channel` header when set
};
struct SendPing {
  std::string text;
};
struct SendCredential {
  base::SecretString text = base::SecretString();
};
struct AttachTake {
  TakeRecord take;
  std::string host_origin;
};
struct RecordAdmission {
  TakeRecord take;
  std::string logical_take_id;
  std::string host_origin;
  std::optional<std::string> ticket;
  std::optional<std::string> receipt;
  std::optional<double> ticket_clock;  // Unix milliseconds
};
struct SendAudio {
  TakeRecord take;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
struct DeliverMessage {
  TakeRecord take;
  std::string logical_take_id;
  std::string folded_message;
  std::string message;
  std::uint64_t sequence = 0;
  bool start_sent = false;
  bool ticket_present = false;
};
}  // namespace effect

using EffectData = std::variant<effect::ResolveSession, effect::RequestCredential, effect::OpenSocket,
                                effect::SendPing, effect::SendCredential, effect::AttachTake, effect::RecordAdmission,
                                effect::SendAudio, effect::DeliverMessage>;

EffectKind effect_kind(const EffectData& data);

// What the control remembers of an outstanding effect.
struct EffectDescriptor {
  EffectKind kind = EffectKind::SendPing;
  std::optional<std::string> upkeep_request;  // RequestCredential: the upkeep's request id
  std::optional<std::string> ticket;          // RecordAdmission: the ticket and receipt sent
  std::optional<std::string> receipt;
  std::uint64_t offset = 0;  // SendAudio
  std::uint64_t length = 0;
  std::uint64_t sequence = 0;  // DeliverMessage: the message sequence, 0 for none
};

struct ControlEffect {
  EffectData data;
  std::uint64_t id = 0;
};

// kind 0: the effect `id` is cancelled; kind 1: the message sequence `id` was delivered.
struct EffectNotice {
  std::uint64_t kind = 0;
  std::uint64_t id = 0;
  friend bool operator==(const EffectNotice&, const EffectNotice&) = default;
};

// What the driver reports for an effect.
namespace result {
struct Credential {
  SessionBinding binding;
  std::string origin;
  std::uint64_t sequence = 0;
  base::SecretString token = base::SecretString();
  std::optional<std::uint64_t> lifetime_seconds;  // the second form declares one
};
struct SessionAnswer {
  bool ok = false;
  SessionBinding binding;
  bool interactive = false;
};
struct Connected {};
struct Done {
  bool ok = false;
};
struct AudioAdmitted {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string bytes;  // the spool's bytes [offset, offset + length)
};
struct Sent {};
struct TransportFailure {
  TransportFailureReport report;
};
struct Other {};
}  // namespace result

using EffectResult = std::variant<result::Credential, result::SessionAnswer, result::Connected, result::Done,
                                  result::AudioAdmitted, result::Sent, result::TransportFailure, result::Other>;

}  // namespace zuvo::dictation_runtime
