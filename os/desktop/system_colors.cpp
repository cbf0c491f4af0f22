#include "os/desktop/system_colors.h"

#include <fmt/format.h>

namespace zuvo::os {

std::string to_hex(const Rgb& color) { return fmt::format("#{:02x}{:02x}{:02x}", color.r, color.g, color.b); }

}  // namespace zuvo::os
