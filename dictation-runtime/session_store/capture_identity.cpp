#include "dictation-runtime/session_store/capture_identity.h"

#include <nlohmann/json.hpp>

namespace zuvo::dictation_runtime {

std::string capture_identity_text(const CaptureIdentityEnvelopeV1& envelope) {
  return base::codec::write_json(envelope);
}

nlohmann::json capture_identity_value(const CaptureIdentityEnvelopeV1& envelope) {
  // The value type's objects are ordered maps: parsing the compact text sorts every object.
  return nlohmann::json::parse(capture_identity_text(envelope));
}

}  // namespace zuvo::dictation_runtime
