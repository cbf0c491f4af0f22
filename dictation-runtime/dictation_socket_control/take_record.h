#pragma once
// What a take hands to its realtime connection: its capture identity, the logical take id, the
// intent digest, the start message and, when known, its online admission and sealed source. The
// connection copies and compares these fields and never writes them. Plain values.

#include <cstdint>
#include <optional>
#include <string>

#include "dictation-runtime/session_store/capture_identity.h"

namespace zuvo::dictation_runtime {

struct OnlineAdmission {
  std::uint64_t account_generation = 0;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> half_open_probe_id;
  friend bool operator==(const OnlineAdmission&, const OnlineAdmission&) = default;
};

struct SealedSource {
  std::uint64_t bytes = 0;
  std::string sha256;
  friend bool operator==(const SealedSource&, const SealedSource&) = default;
};

struct TakeRecord {
  CaptureIdentityEnvelopeV1 capture;
  std::string logical_take_id;
  std::string intent_digest;
  std::string start;  // JSON text with at least `takeId` and `sampleRate`
  std::optional<OnlineAdmission> online_admission;
  std::optional<SealedSource> sealed_source;
  friend bool operator==(const TakeRecord&, const TakeRecord&) = default;
};

}  // namespace zuvo::dictation_runtime
