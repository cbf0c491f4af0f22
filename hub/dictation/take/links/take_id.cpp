#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

std::string take_label(TakeId take) { return "g" + std::to_string(take); }

std::string take_log_prefix(TakeId take) { return "take=" + take_label(take); }

}  // namespace zuvo::hub::dictation::take
