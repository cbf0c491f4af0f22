#include "hub/agent/build_channel_kind.h"

#include <string>

namespace zuvo::hub::agent {

BuildChannelKind build_channel_kind(std::optional<std::string_view> channel_text) {
  if (!channel_text) return BuildChannelKind::release;
  std::string_view text = *channel_text;
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return BuildChannelKind::release;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "canary" || lower == "internal" || lower == "developer" || lower == "development") {
    return BuildChannelKind::developer;
  }
  if (lower == "beta") return BuildChannelKind::beta;
  return BuildChannelKind::release;
}

}  // namespace zuvo::hub::agent
