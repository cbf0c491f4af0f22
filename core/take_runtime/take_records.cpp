#include "core/take_runtime/take_records.h"

#include <algorithm>

namespace zuvo::core::take_runtime {
namespace {

constexpr std::size_t kMaxOperationBytes = 128;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool sealed_source_valid_for(const SealedSource& seal, std::string_view uid) {
  if (seal.source.empty()) return false;
  if (seal.take_uid != uid) return false;
  if (seal.sha256.size() != 64 || !std::all_of(seal.sha256.begin(), seal.sha256.end(), is_hex_digit)) return false;
  return seal.length != 0;
}

bool recovery_operation_valid(const RecoveryOperation& operation) {
  return !operation.op_id.empty() && operation.op_id.size() <= kMaxOperationBytes &&
         operation.op_ref.size() <= kMaxOperationBytes;
}

bool take_phase_finished(TakePhase phase) {
  return phase == TakePhase::Deleted || phase == TakePhase::Settled || phase == TakePhase::Abandoned;
}

TakeEffect raise_take_effect(TakeRuntime& runtime, TakeEffect effect) {
  // The step refuses every event while fewer ids are left than one step can raise.
  runtime.effect_counter += 1;
  runtime.take->last_effect_id = runtime.effect_counter;
  effect.identity = runtime.take->identity;
  effect.effect_id = runtime.effect_counter;
  return effect;
}

}  // namespace zuvo::core::take_runtime
