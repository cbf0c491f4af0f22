#include "hub/dictation/history_filter/history_when.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {

base::codec::CodecResult<When> read_when(const nlohmann::json& value) {
  return base::codec::read_json_value<When>(value);
}

}  // namespace zuvo::hub::dictation
