#include "hub/dictation/internal_tag/internal_tag.h"

namespace zuvo::hub::dictation {

std::string internally_tagged(std::string_view name) { return "internally tagged enum " + std::string(name); }

}  // namespace zuvo::hub::dictation
