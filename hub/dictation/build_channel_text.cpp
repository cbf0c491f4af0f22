#include "hub/dictation/build_channel_text.h"

namespace zuvo::hub::dictation {

std::string normalize_build_channel_text(bool debug_build, std::optional<std::string_view> channel_text) {
  if (debug_build) return "development";
  if (!channel_text) return "internal";
  std::string lower(*channel_text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "beta" || lower == "stable" || lower == "developer" || lower == "development") return lower;
  return "internal";
}

}  // namespace zuvo::hub::dictation
